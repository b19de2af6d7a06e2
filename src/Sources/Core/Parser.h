#pragma once
// The token parser: a whole game file split into tokens by a set of
// delimiter characters. Module state, one open file at a time.

// Opens the file (name "." type) and takes its first token; false with a
// log line when it cannot be opened or read. The one-argument form splits
// at blanks, line ends, tabs and "=".
bool Parser_OpenFile(const char* fileName);
bool Parser_OpenFile(const char* fileName, const char* delimiters);
// Frees the text and closes the file; earlier token pointers die with it.
void Parser_CloseFile();
// The current token, null when none is left.
const char* Parser_GetToken();
// Advances to the next token; false when there is none.
bool Parser_NextToken();
bool Parser_IsToken(const char* text);
float Parser_GetFloat();
float Parser_GetReal();
int Parser_GetInt();

// True when the text is empty or every character is blank in the global locale.
bool Text_IsBlank(const char* text);
