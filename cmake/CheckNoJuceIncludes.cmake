# Fails when a source file below FOLDER (outside the EXCLUDE folders, all given from ROOT)
# includes a JUCE header. Run as a test: cmake -DROOT=... -DFOLDER=... -DEXCLUDE=a;b -P <this>.
#
# The engine's signal processing is plain C++ on the framework and the platform services, so that
# it can be tested, measured and reused without the plug-in toolkit; only the product processors
# (engine/product) read JUCE's XML for their programs.
file(GLOB_RECURSE files "${ROOT}/${FOLDER}/*.h" "${ROOT}/${FOLDER}/*.cpp")
foreach(excluded IN LISTS EXCLUDE)
  list(FILTER files EXCLUDE REGEX "^${ROOT}/${excluded}/")
endforeach()
if(NOT files)
  message(FATAL_ERROR "no source files below ${ROOT}/${FOLDER}")
endif()

set(offenders "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*([Jj][Uu][Cc][Ee])")
  foreach(line IN LISTS includes)
    file(RELATIVE_PATH name "${ROOT}" "${file}")
    string(STRIP "${line}" line)
    list(APPEND offenders "${name}: ${line}")
  endforeach()
endforeach()

if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "JUCE headers included below ${FOLDER}/:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files below ${FOLDER}/ include no JUCE header")
