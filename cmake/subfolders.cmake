# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# in name order, so that topic folders join without editing their parent.
function(tarvo_add_subfolders)
    cmake_parse_arguments(arg "" "" "EXCEPT" ${ARGN})
    file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    list(REMOVE_ITEM children ${arg_EXCEPT})
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
