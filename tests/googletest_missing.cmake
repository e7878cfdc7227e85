# The test command of a build configured without GoogleTest. INSTALL says
# what to install (default: the package of a native build).
if(NOT INSTALL)
  set(INSTALL "libgtest-dev (or point GTest_DIR at it)")
endif()
message(FATAL_ERROR "The tests need GoogleTest, which was not found when this build was configured: "
                    "apt-get install ${INSTALL}, then configure again.")
