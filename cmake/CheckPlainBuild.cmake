# A plain build of the office, configured from scratch with the packages only the suite and the
# benchmarks use hidden from it (Qt Test, Google Benchmark): it must configure all
# the same, with neither the suite nor the benchmarks switched on.
#   cmake -DSOURCE_DIR=… -DWORK_DIR=… -P CheckPlainBuild.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G Ninja
            -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON
            -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "A plain build does not configure without the suite's packages:\n${errors}")
endif()
file(STRINGS ${WORK_DIR}/CMakeCache.txt switches REGEX "^(BUILD_TESTING|AXWRIGHT_BENCH):BOOL=")
if(NOT switches STREQUAL "AXWRIGHT_BENCH:BOOL=OFF;BUILD_TESTING:BOOL=OFF")
    message(FATAL_ERROR "A plain build switched on more than the office: ${switches}")
endif()
file(STRINGS ${WORK_DIR}/build.ninja office REGEX "^build bin/axwright:")
if(NOT office)
    message(FATAL_ERROR "A plain build has no target for the office itself.")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
