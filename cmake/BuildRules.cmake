# What every target is built under. Production targets link zepa_production_rules PRIVATE,
# test targets zepa_test_rules, so that the rules hold where the code is written and never leak
# into a target that did not ask for them.

# Warnings that the project's own code, program and tests alike, must not raise.
add_library(zepa_warnings INTERFACE)
target_compile_options(zepa_warnings INTERFACE
    -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor -Wcast-qual)

# The program: every text says how it is encoded, and every connection names its receiver.
add_library(zepa_production_rules INTERFACE)
target_link_libraries(zepa_production_rules INTERFACE zepa_warnings)
target_compile_definitions(zepa_production_rules INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# The tests: bounds-checked standard containers and Q_ASSERT even in a release build.
add_library(zepa_test_rules INTERFACE)
target_link_libraries(zepa_test_rules INTERFACE zepa_warnings)
target_compile_definitions(zepa_test_rules INTERFACE _GLIBCXX_ASSERTIONS QT_FORCE_ASSERTS)

# A build of its own (scripts/run-gates.sh, scripts/run-fuzz.sh) in which every target runs
# under AddressSanitizer and UndefinedBehaviorSanitizer, with the tests' assertions everywhere.
option(ZEPA_SANITIZE "Build every target with -fsanitize=address,undefined" OFF)
# The libFuzzer targets in fuzz/; clang only, and always sanitized.
option(ZEPA_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(ZEPA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZEPA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(ZEPA_SANITIZE ON)
    # Coverage for the fuzzer's guidance in every object; only the targets link libFuzzer.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(ZEPA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(_GLIBCXX_ASSERTIONS QT_FORCE_ASSERTS)
endif()
