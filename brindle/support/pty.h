// PtyStream: an output stream with an indentation level and a maximal line
// width, used by the network and expression printers. '\n' in printed text
// starts a new line at the current indentation, '\f' a new line at column 0.
// TmpPtyStream collects text in a temporary file so that it can later be
// copied into another stream, re-indented at that stream's level.
#pragma once

#include <cstdarg>
#include <cstdio>

class TmpPtyStream;

class PtyStream {
 public:
  FILE* file;
  const char* path;     // null for a stream built on an open file
  char tab_string[20];  // written once per indentation level
  int tab_level;
  int column;
  int width;

  PtyStream(const char* path, int width, char* tab_string);
  PtyStream(FILE* f, int width, char* tab_string);
  PtyStream(int width, char* tab_string);
  virtual ~PtyStream();
  PtyStream(const PtyStream&) = delete;
  PtyStream& operator=(const PtyStream&) = delete;

  static PtyStream* of_stdout();
  static PtyStream* of_stderr();

  void put(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void vput(const char* fmt, va_list args);
  void put(int n);
  void put(float x);
  void put(TmpPtyStream* t);
  void cr();
  void lf();
  void tab();
  void untab();
  void flush();

 private:
  void init(FILE* f, const char* p, int w, const char* tabs);
  void put_segments(const char* text);
};

class TmpPtyStream : public PtyStream {
 public:
  TmpPtyStream(int width, char* tab_string);
};
