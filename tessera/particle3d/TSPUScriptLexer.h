#pragma once
// Cuts the text of a particle or material script into tokens, byte by byte.

#include <cstdint>
#include <string>
#include <vector>

namespace tessera {

enum PUTokenKind : uint32_t {
    TOKEN_LBRACE = 0,
    TOKEN_RBRACE = 1,
    TOKEN_COLON = 2,
    TOKEN_VARIABLE = 3,
    TOKEN_WORD = 4,
    TOKEN_QUOTE = 5,
    TOKEN_NEWLINE = 6,
};

struct PUToken {
    // Exactly as written: a quoted token keeps its quotes, a newline token holds the
    // one "\r" or "\n" that produced it.
    std::string lexeme;
    std::string file;
    uint32_t type = TOKEN_WORD;
    uint32_t line = 0;  // first line is 1
};

// Owned by whoever fills it: delete every token when done.
using PUScriptTokenList = std::vector<PUToken*>;

class PUScriptLexer {
public:
    PUScriptLexer() = default;
    ~PUScriptLexer() = default;

    // Appends the tokens of `text` to `tokens`, each tagged with `source`. Comments are
    // dropped and runs of line breaks give one newline token. An unclosed quote prints
    // "Exception" and is dropped; nothing stops the lexer.
    void tokenize(const std::string& text, const std::string& source, PUScriptTokenList& tokens);

private:
    void setToken(const std::string& lexeme, uint32_t line, const std::string& source,
                  PUScriptTokenList& tokens);
};

} // namespace tessera
