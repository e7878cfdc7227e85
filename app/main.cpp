/*
 * Passes the argument list from os::start_process to run and returns run's status.
 */
#include "app/run.h"
#include "os/os.h"

int main(int argc, char** argv) {
  const lorvex::os::argument_list args = lorvex::os::start_process(argc, argv);
  return lorvex::run(args.argc, args.argv);
}
