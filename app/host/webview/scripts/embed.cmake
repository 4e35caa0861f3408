# Writes a C++ source holding one file's bytes as a constant, so that the
# scripts put into service pages stay plain JavaScript files in the tree.
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${name} at build time.\n"
  "#include <cstddef>\n"
  "namespace vardeko_lib::webview::embedded {\n"
  "extern const unsigned char ${SYMBOL}[];\n"
  "extern const std::size_t ${SYMBOL}_size;\n"
  "const unsigned char ${SYMBOL}[] = {${bytes}0};\n"
  "const std::size_t ${SYMBOL}_size = sizeof(${SYMBOL}) - 1;\n"
  "}  // namespace vardeko_lib::webview::embedded\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
