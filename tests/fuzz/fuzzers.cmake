# libFuzzer executables, one per target (configure with clang and
# -DQUILLION_FUZZ=ON; ./quillion.sh fuzz does). Only the parsers they exercise
# are compiled, instrumented; Qt and libxml2 are the system's.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui)
find_package(QCoro6 REQUIRED COMPONENTS Core)
find_package(LibXml2 REQUIRED)

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QUILLION_FUZZ needs clang (libFuzzer): configure with CXX=clang++-14")
endif()

set(QUILLION_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)

add_library(quillion_fuzz_parsers STATIC
  ${PROJECT_SOURCE_DIR}/src/features/html_widget/html_document.cpp
  ${PROJECT_SOURCE_DIR}/src/features/html_widget/html_prepare.cpp
  ${PROJECT_SOURCE_DIR}/src/features/html_widget/bullet_images.cpp
  ${PROJECT_SOURCE_DIR}/src/features/html_widget/html_render_adapter.cpp
  ${PROJECT_SOURCE_DIR}/src/features/html_widget/html_render_layout.cpp
  ${PROJECT_SOURCE_DIR}/src/features/search/visible_text.cpp
  ${PROJECT_SOURCE_DIR}/src/features/annotations/annotation_html.cpp
  ${PROJECT_SOURCE_DIR}/src/features/translation/translation_list.cpp
  ${PROJECT_SOURCE_DIR}/src/utils/html_strings.cpp
  ${PROJECT_SOURCE_DIR}/src/utils/html_styles.cpp
  ${PROJECT_SOURCE_DIR}/src/utils/exception.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_targets.cpp)
target_include_directories(quillion_fuzz_parsers PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillion_fuzz_parsers PUBLIC Qt6::Core Qt6::Gui QCoro6::Core LibXml2::LibXml2)
# The library's code is instrumented without a main of libFuzzer's.
target_compile_options(quillion_fuzz_parsers PRIVATE -fsanitize=fuzzer-no-link,address,undefined
  -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
set_target_properties(quillion_fuzz_parsers PROPERTIES AUTOMOC OFF)

foreach(target html_prepare visible_text annotations render_adapter language_list)
  add_executable(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/fuzz_main.cpp)
  target_compile_definitions(fuzz_${target} PRIVATE QUILLION_FUZZ_TARGET="${target}")
  target_compile_options(fuzz_${target} PRIVATE ${QUILLION_FUZZ_FLAGS})
  target_link_options(fuzz_${target} PRIVATE ${QUILLION_FUZZ_FLAGS})
  target_link_libraries(fuzz_${target} PRIVATE quillion_fuzz_parsers)
  set_target_properties(fuzz_${target} PROPERTIES AUTOMOC OFF)
endforeach()
