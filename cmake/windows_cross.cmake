# What the Windows cross build takes from the build machine. CLI11 and
# nlohmann-json are header-only: just their include folders are copied into the
# build tree, so the cross compiler sees them and none of the host's other
# headers. GoogleTest is built from Debian's source package.
set(BITLOOM_HOST_HEADERS ${PROJECT_BINARY_DIR}/host-headers)
foreach(dir CLI nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} not found: install libcli11-dev and nlohmann-json3-dev")
  endif()
  file(COPY /usr/include/${dir} DESTINATION ${BITLOOM_HOST_HEADERS})
endforeach()

add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${BITLOOM_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${BITLOOM_HOST_HEADERS})
set(nlohmann_json_FOUND TRUE)

function(bitloom_googletest_from_source)
  set(source /usr/src/googletest)
  if(NOT EXISTS ${source}/CMakeLists.txt)
    message(FATAL_ERROR "${source} not found: install googletest")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # Its own CMake names the targets GTest::gtest and GTest::gtest_main.
  add_subdirectory(${source} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endfunction()
