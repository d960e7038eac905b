# Precompiled headers. Nearly every file includes OpenCV's core (some 110,000 lines once
# preprocessed), the tests GoogleTest and the window Qt Widgets: parsing them once per kind of
# target instead of once per file is most of a cold build. One owner per kind compiles the
# header; every target of that kind reuses it, so the flags of a kind must stay alike (a header
# that does not fit is parsed as text, never wrongly used).
option(ZORVANE_PCH "Build with precompiled headers" ON)

set(ZV_PCH_STD <algorithm> <array> <chrono> <cstdint> <cstdio> <cstring> <filesystem> <fstream>
               <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view>
               <vector>)
set(ZV_PCH_OPENCV <opencv2/core.hpp> <opencv2/imgproc.hpp> <opencv2/imgcodecs.hpp>
                  <opencv2/ml.hpp>)
set(ZV_PCH_QT <QtWidgets/QtWidgets>)

# zv_pch_owner(KIND LIBS...): an object library that only compiles the header of KIND.
function(zv_pch_owner kind)
  set(owner zv_pch_${kind})
  set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own file.\n")
  add_library(${owner} OBJECT ${source})
  target_link_libraries(${owner} PRIVATE ${ARGN})
  set(headers ${ZV_PCH_STD} ${ZV_PCH_OPENCV})
  if(kind MATCHES "qt")
    list(APPEND headers ${ZV_PCH_QT})
  endif()
  if(kind MATCHES "test")
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${owner} PRIVATE ${headers})
endfunction()

# zv_precompile(TARGET KIND): TARGET reuses the header of KIND (core, gui, qt, test, guitest or
# qttest). The gui kinds are for targets that use Qt's fonts and images but no widgets: Qt's
# code is built position-independent, which a header precompiled without it does not fit.
function(zv_precompile target kind)
  if(NOT ZORVANE_PCH OR ZORVANE_FUZZ)  # the fuzz build's clang is stricter about flags
    return()
  endif()
  if(NOT TARGET zv_pch_${kind})
    if(kind STREQUAL "core")
      zv_pch_owner(core opencv_core zv_options)
    elseif(kind STREQUAL "gui")
      find_package(Qt5 5.15 REQUIRED COMPONENTS Gui)
      zv_pch_owner(gui opencv_core Qt5::Gui zv_options)
    elseif(kind STREQUAL "guitest")
      find_package(Qt5 5.15 REQUIRED COMPONENTS Gui)
      zv_pch_owner(guitest opencv_core Qt5::Gui GTest::gtest zv_options zv_test_options)
    elseif(kind STREQUAL "qt")
      find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
      zv_pch_owner(qt opencv_core Qt5::Widgets zv_options)
    elseif(kind STREQUAL "test")
      zv_pch_owner(test opencv_core GTest::gtest zv_options zv_test_options)
    elseif(kind STREQUAL "qttest")
      find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
      zv_pch_owner(qttest opencv_core Qt5::Widgets GTest::gtest zv_options zv_test_options)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM zv_pch_${kind})
endfunction()
