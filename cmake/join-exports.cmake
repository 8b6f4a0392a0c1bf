# Joins the export lists of the folders into one module definition file.
# EXPORT_LISTS: the lists, one name a line; lines starting with ";" are comments.
set(text "LIBRARY TarvoIF.dll\nEXPORTS\n")
foreach(export_list IN LISTS EXPORT_LISTS)
    file(STRINGS ${export_list} lines REGEX "^[ \t]*[A-Za-z_]")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        string(APPEND text "    ${line}\n")
    endforeach()
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
