# The C++ libraries the core links against, as imported targets
# dadeduzevov::re2, ::icu, ::yaml and ::fmt, from the system's shared
# libraries (the wheel script bundles them into the wheel afterwards). A
# missing library stops the configure step with the name of the script that
# installs it, rather than a bare "not found".
include_guard(GLOBAL)

set(DADEDUZEVOV_INSTALL_HINT
  "run 'bash scripts/install-deps.sh', which installs the Debian development packages the build needs")

find_package(PkgConfig QUIET)
if(NOT PkgConfig_FOUND)
  message(FATAL_ERROR "pkg-config (Debian package pkg-config) was not found: ${DADEDUZEVOV_INSTALL_HINT}")
endif()

# module: the pkg-config name; package: the Debian package that provides it.
function(dadeduzevov_find_library target module package)
  pkg_check_modules(DDZ_${target} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT DDZ_${target}_FOUND)
    message(FATAL_ERROR
      "The library '${module}' (Debian package ${package}) was not found: ${DADEDUZEVOV_INSTALL_HINT}")
  endif()
  add_library(dadeduzevov::${target} ALIAS PkgConfig::DDZ_${target})
endfunction()

dadeduzevov_find_library(re2 re2 libre2-dev)
dadeduzevov_find_library(icu icu-uc libicu-dev)
dadeduzevov_find_library(yaml yaml-0.1 libyaml-dev)

find_package(fmt QUIET)
if(NOT fmt_FOUND)
  message(FATAL_ERROR "The library {fmt} (Debian package libfmt-dev) was not found: ${DADEDUZEVOV_INSTALL_HINT}")
endif()
add_library(dadeduzevov::fmt ALIAS fmt::fmt)

find_path(DDZ_RAPIDJSON_INCLUDE rapidjson/reader.h)
if(NOT DDZ_RAPIDJSON_INCLUDE)
  message(FATAL_ERROR "RapidJSON (Debian package rapidjson-dev) was not found: ${DADEDUZEVOV_INSTALL_HINT}")
endif()
