#pragma once
// Batches of the error stream's lines (Core/Log writes every line there).

// While one lives, the error stream is fully buffered: the lines of every
// writer (the log and the program's own lines all go through stderr) stay
// in their order and reach the stream in a few large writes, at the latest
// when the outermost of nested batches ends, which puts the stream back to
// unbuffered. A fatal line is written at once.
class LogBatch {
 public:
  LogBatch();
  ~LogBatch();
  LogBatch(const LogBatch&) = delete;
  LogBatch& operator=(const LogBatch&) = delete;
};
