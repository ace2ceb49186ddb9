#pragma once
// Reading the input document and writing the solution document.
#include <optional>
#include <string>
#include <string_view>

#include "beltra/io/ext_records.hpp"
#include "beltra/util/error.hpp"

namespace beltra {

// The input document: the instance, and its solution when the text is a solution document.
struct ParsedDocument {
  ExtSPInstance instance;
  std::optional<ExtSPSolution> solution;
  friend bool operator==(const ParsedDocument&, const ParsedDocument&) = default;
};

// Reads the text first as a solution document and, when that fails for whatever reason, as a
// plain instance. The error is the second attempt's, " at line {} column {}" appended, under the
// context "could not parse instance from input file".
Result<ParsedDocument> parse_input_json(std::string_view text);

// The two attempts on their own; errors carry the position but no context.
Result<ExtSPOutput> parse_solution_document(std::string_view text);
Result<ExtSPInstance> parse_instance(std::string_view text);

// The solution document as indented JSON text (two blanks per level, no final line feed).
std::string write_output_document(const ExtSPOutput& document);

// Writes write_output_document's text to the open file descriptor. Interrupted writes are
// repeated; a write that accepts no bytes fails with "failed to write whole buffer"; any other
// write error ends the writing with the system's message.
Status write_output_json(const ExtSPOutput& document, int fd);

}  // namespace beltra
