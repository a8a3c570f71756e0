/*
 * Splits script text into tokens with a state machine that looks at one byte and the byte before
 * it. tokenize gathers bytes in a lexeme until a delimiter or closing quote ends it, then hands it
 * to setToken, which works out the kind from the text alone and appends the token. The parser
 * later reads the list by position, so the order of appending matters.
 */
#include "tessera/particle3d/TSPUScriptLexer.h"

#include <cstdio>
#include <new>

namespace tessera {

namespace {
enum PULexerState { LEXER_READY, LEXER_COMMENT, LEXER_MULTICOMMENT, LEXER_WORD, LEXER_QUOTE, LEXER_VAR,
                    LEXER_POSSIBLECOMMENT };

bool puLexerIsNewline(char c) { return c == '\r' || c == '\n'; }
// '\r' counts as blank here too, but tokenize tests for a newline first, so it ends a line.
bool puLexerIsWhitespace(char c) { return c == '\t' || c == '\r' || c == ' '; }
} // namespace

void PUScriptLexer::tokenize(const std::string& text, const std::string& source, PUScriptTokenList& tokens) {
    PULexerState state = LEXER_READY;
    char c = 0;
    char lastc = 0;
    std::string lexeme;
    uint32_t line = 1;
    for (char byte : text) {
        lastc = c;
        c = byte;
        switch (state) {
        case LEXER_READY:
            if (c == '/' && lastc == '/') {
                lexeme.clear();
                state = LEXER_COMMENT;
            } else if (c == '*' && lastc == '/') {
                lexeme.clear();
                state = LEXER_MULTICOMMENT;
            } else if (c == '"') {
                lexeme = c;
                state = LEXER_QUOTE;
            } else if (puLexerIsNewline(c)) {
                lexeme = c;
                setToken(lexeme, line, source, tokens);
            } else if (c == '$') {
                lexeme = c;
                state = LEXER_VAR;
            } else if (!puLexerIsWhitespace(c)) {
                // A brace or colon at the start of a token also goes through the word state;
                // setToken tells it from a word by its text.
                lexeme = c;
                state = c == '/' ? LEXER_POSSIBLECOMMENT : LEXER_WORD;
            }
            break;
        case LEXER_COMMENT:
            // This line break gives no newline token of its own. With "\r\n" the '\r' ends the
            // comment and the '\n' is then read in the ready state.
            if (puLexerIsNewline(c)) state = LEXER_READY;
            break;
        case LEXER_MULTICOMMENT:
            if (c == '/' && lastc == '*') state = LEXER_READY;
            break;
        case LEXER_POSSIBLECOMMENT:
            if (c == '/' && lastc == '/') {
                lexeme.clear();
                state = LEXER_COMMENT;
                break;
            }
            if (c == '*' && lastc == '/') {
                lexeme.clear();
                state = LEXER_MULTICOMMENT;
                break;
            }
            // The slash held in lexeme starts a word after all, so the current byte must be
            // handled as a word byte too. Comments are looked for only at the start of a token:
            // a//b stays one word.
            state = LEXER_WORD;
            [[fallthrough]];
        case LEXER_WORD:
        case LEXER_VAR:
            if (puLexerIsNewline(c)) {
                setToken(lexeme, line, source, tokens);
                lexeme = c;
                setToken(lexeme, line, source, tokens);
                state = LEXER_READY;
            } else if (puLexerIsWhitespace(c)) {
                setToken(lexeme, line, source, tokens);
                state = LEXER_READY;
            } else if (c == '{' || c == '}' || c == ':') {
                setToken(lexeme, line, source, tokens);
                lexeme = c;
                setToken(lexeme, line, source, tokens);
                state = LEXER_READY;
            } else {
                lexeme += c;
            }
            break;
        case LEXER_QUOTE:
            if (c == '\\') {
                // The escape itself is not kept; the next byte decides.
            } else if (lastc == '\\') {
                // Only an escaped quote loses its backslash: \" adds one character to the lexeme,
                // \n adds both.
                if (c != '"') lexeme += '\\';
                lexeme += c;
            } else if (c == '"') {
                lexeme += c;
                setToken(lexeme, line, source, tokens);
                state = LEXER_READY;
            } else {
                lexeme += c;
            }
            break;
        }
        // Counted after the switch, so a newline token carries the number of the line it ends.
        // "\r\n" counts once, at the '\r'.
        if (c == '\r' || (c == '\n' && lastc != '\r')) ++line;
    }
    // Text that ends without a line break still yields its last word or variable.
    if ((state == LEXER_WORD || state == LEXER_VAR) && !lexeme.empty()) {
        setToken(lexeme, line, source, tokens);
    } else if (state == LEXER_QUOTE) {
        printf("Exception\n");
    }
}

void PUScriptLexer::setToken(const std::string& lexeme, uint32_t line, const std::string& source,
                             PUScriptTokenList& tokens) {
    auto* token = new (std::nothrow) PUToken();
    if (token == nullptr) return;
    token->lexeme = lexeme;
    token->line = line;
    token->file = source;
    const char first = lexeme.empty() ? 0 : lexeme[0];
    if (lexeme.size() == 1 && puLexerIsNewline(first)) {
        token->type = TOKEN_NEWLINE;
        // Looks at the list itself, so blank lines add no second newline token, and the '\n' of
        // "\r\n" is dropped here too.
        if (!tokens.empty() && tokens.back()->type == TOKEN_NEWLINE) {
            delete token;
            return;
        }
    } else if (lexeme.size() == 1 && first == '{') {
        token->type = TOKEN_LBRACE;
    } else if (lexeme.size() == 1 && first == '}') {
        token->type = TOKEN_RBRACE;
    } else if (lexeme.size() == 1 && first == ':') {
        token->type = TOKEN_COLON;
    } else if (first == '$') {
        token->type = TOKEN_VARIABLE;
    } else if (lexeme.size() >= 2 && first == '"' && lexeme.back() == '"') {
        // Two characters are the minimum because the parser cuts one from each end.
        token->type = TOKEN_QUOTE;
    } else {
        token->type = TOKEN_WORD;
    }
    tokens.push_back(token);
}

} // namespace tessera
