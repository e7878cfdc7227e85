# The test command of a build configured without GoogleTest.
message(FATAL_ERROR "The tests need GoogleTest, which was not found when this build was configured: "
                    "apt-get install libgtest-dev (or point GTest_DIR at it), then configure again.")
