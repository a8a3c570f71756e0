# Files compiled into a library as byte arrays:
#   tessera_embed_file(<target> <file> <symbol>)
# defines, in namespace tessera, `const unsigned char <symbol>[]` and
# `const size_t <symbol>Size`. The source is rewritten only when the file changes.
function(tessera_embed_file target file symbol)
  # Under the target's name: a tree built before the file changed library then holds no stale
  # dependency on this path (ninja would see a cycle through the libraries).
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${target}/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/TesseraEmbedFile.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/TesseraEmbedFile.cmake
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
