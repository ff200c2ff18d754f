find_package(GTest REQUIRED)
include(GoogleTest)

# lumo_add_test(NAME name SOURCES ... LIBS ... [QT] [PROPERTIES name value ...])
# One executable per area; cases are discovered one by one so ctest lists them.
# Fixtures reach the tests through LUMO_TEST_DATA_DIR (tests/ in the source tree) and
# LUMO_SHARED_DATA_DIR (real-scale data beside the repository; tests skip when it is absent).
# Every test has a home of its own in the build tree: what Qt keeps (the file dialog's
# history in ~/.config/QtProject.conf) and any cache never reach the user's.
set(LUMO_TEST_HOME ${PROJECT_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${LUMO_TEST_HOME})
set(LUMO_TEST_ENVIRONMENT "HOME=${LUMO_TEST_HOME}" "XDG_CONFIG_HOME=${LUMO_TEST_HOME}/.config"
    "XDG_CACHE_HOME=${LUMO_TEST_HOME}/.cache" "XDG_DATA_HOME=${LUMO_TEST_HOME}/.local/share")

function(lumo_add_test)
    cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE lumo_options ${T_LIBS})
    target_compile_definitions(${T_NAME} PRIVATE
        LUMO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests"
        LUMO_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data"
        LUMO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(T_QT)
        # Window tests bring their own main (a QApplication); listing their cases needs the
        # offscreen platform too, so the environment comes with the command itself.
        target_link_libraries(${T_NAME} PRIVATE lumo_ui_options Qt6::Test Qt6::Widgets GTest::gtest)
        set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR
            "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu;${LUMO_TEST_ENVIRONMENT}")
        gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${T_PROPERTIES})
    else()
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main)
        gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${LUMO_TEST_ENVIRONMENT}" TIMEOUT 300
            ${T_PROPERTIES})
    endif()
endfunction()
