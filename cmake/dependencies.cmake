# Every library the build needs is looked for here, before any target is
# made, so that configure stops with one line for each missing library, naming
# it and its Debian package (`bash tools/install_deps.sh` installs them all),
# rather than with the first finder's own error. The targets themselves
# (tools/import, tools/plot, the OpenSSL and GoogleTest imports) find them
# again where they are used.
set(HV_MISSING "")
macro(hv_missing what package)
  list(APPEND HV_MISSING "${what} (Debian package ${package})")
endmacro()

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  # harrowvine-plot paints PDF and PNG with cairo; fontconfig hands back the
  # font configuration at exit.
  pkg_check_modules(HV_CHECK_CAIRO QUIET cairo)
  if(NOT HV_CHECK_CAIRO_FOUND)
    hv_missing("cairo, for harrowvine-plot" libcairo2-dev)
  endif()
  pkg_check_modules(HV_CHECK_FONTCONFIG QUIET fontconfig)
  if(NOT HV_CHECK_FONTCONFIG_FOUND)
    hv_missing("fontconfig, for harrowvine-plot" libfontconfig-dev)
  endif()
  pkg_check_modules(HV_CHECK_HTSLIB QUIET htslib)
else()
  hv_missing("pkg-config, which finds cairo" pkg-config)
endif()

# harrowvine-import reads VCF and BCF with htslib, found by pkg-config or by
# its library and header.
if(NOT HV_CHECK_HTSLIB_FOUND)
  find_library(HV_CHECK_HTS_LIBRARY hts)
  find_path(HV_CHECK_HTS_INCLUDE htslib/vcf.h)
  if(NOT HV_CHECK_HTS_LIBRARY OR NOT HV_CHECK_HTS_INCLUDE)
    hv_missing("htslib, for harrowvine-import" libhts-dev)
  endif()
endif()

# The run record's SHA-256 checksums.
find_package(OpenSSL QUIET COMPONENTS Crypto)
if(NOT OpenSSL_FOUND OR NOT TARGET OpenSSL::Crypto)
  hv_missing("OpenSSL's libcrypto, for harrowvine-seed" libssl-dev)
endif()

if(HV_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    hv_missing("Google Benchmark, for the benchmarks (-DHV_BUILD_BENCH=ON)" libbenchmark-dev)
  endif()
endif()

if(HV_MISSING)
  foreach(line ${HV_MISSING})
    message(NOTICE "Missing: ${line}")
  endforeach()
  message(FATAL_ERROR "Libraries are missing (listed above); bash tools/install_deps.sh installs them.")
endif()

# The tests are built with GoogleTest when it is there (HV_BUILD_TESTS says
# whether they are); without it the programs are built alone.
set(HV_BUILD_TESTS OFF)
if(HV_TESTS)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(HV_BUILD_TESTS ON)
  else()
    message(WARNING "GoogleTest not found (Debian package libgtest-dev): the tests are not built. "
                    "bash tools/install_deps.sh tests installs it.")
  endif()
endif()
