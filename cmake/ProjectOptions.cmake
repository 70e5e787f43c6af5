# Per-target settings shared by every target of the project.
function(musteriekrani_target_options target)
    target_compile_features(${target} PRIVATE cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF AUTOMOC ON)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
        if(MUSTERIEKRANI_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
        if(MUSTERIEKRANI_FUZZ)
            target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                                   -fno-sanitize-recover=all)
            target_link_options(${target} PRIVATE -fsanitize=address,undefined)
        elseif(MUSTERIEKRANI_SANITIZE)
            target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                                   -fno-sanitize-recover=all -fno-omit-frame-pointer)
            target_link_options(${target} PRIVATE -fsanitize=address,undefined)
        endif()
    elseif(MSVC)
        target_compile_options(${target} PRIVATE /W4 /utf-8)
        if(MUSTERIEKRANI_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    endif()
endfunction()

function(musteriekrani_program target)
    musteriekrani_target_options(${target})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MUSTERIEKRANI_BIN_DIR})
endfunction()

# A library hands out its own headers and no others: each gets an include
# root holding links to just those folders or files (a folder that also holds
# a program's or a window's headers names its own one by one), so a file that
# includes a header of a layer it does not link fails to compile.
function(musteriekrani_headers target)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${root})
    foreach(path IN LISTS ARGN)
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

