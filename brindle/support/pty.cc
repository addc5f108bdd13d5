// The indenting output stream. Text is cut at '\n' and '\f'; a segment that
// would reach the line width first moves to a fresh, unindented line.
#include "support/pty.h"

#include <cstring>
#include <string>

#include "support/errors.h"

static const char DEFAULT_TABS[] = "   ";

void PtyStream::init(FILE* f, const char* p, int w, const char* tabs) {
  file = f;
  path = p;
  if (!tabs) tabs = DEFAULT_TABS;
  snprintf(tab_string, sizeof tab_string, "%s", tabs);  // cut at 19 characters
  tab_level = 0;
  column = 0;
  width = w;
}

static FILE* open_path(const char* path) {
  if (strcmp(path, "stdout") == 0) return stdout;
  if (strcmp(path, "stderr") == 0) return stderr;
  FILE* f = fopen(path, "w");
  if (!f) fatal(format("can't open file '%s'\n", path).c_str());
  return f;
}

PtyStream::PtyStream(const char* p, int w, char* tabs) { init(open_path(p), p, w, tabs); }
PtyStream::PtyStream(FILE* f, int w, char* tabs) { init(f, nullptr, w, tabs); }
PtyStream::PtyStream(int w, char* tabs) { init(stdout, nullptr, w, tabs); }

PtyStream::~PtyStream() {
  if (!file) return;
  fflush(file);
  if (file != stdout && file != stderr) fclose(file);
}

static FILE* open_temporary() {
  FILE* f = tmpfile();
  if (!f) fatal("can't open temporary file\n");
  return f;
}

TmpPtyStream::TmpPtyStream(int w, char* tabs) : PtyStream(open_temporary(), w, tabs) {}

PtyStream* PtyStream::of_stdout() {
  static PtyStream* shared = new PtyStream(stdout, 80, nullptr);
  return shared;
}

PtyStream* PtyStream::of_stderr() {
  static PtyStream* shared = new PtyStream(stderr, 80, nullptr);
  return shared;
}

void PtyStream::put(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vput(fmt, args);
  va_end(args);
}

void PtyStream::vput(const char* fmt, va_list args) {
  std::string text = vformat(fmt, args);
  put_segments(text.c_str());
}

void PtyStream::put(int n) { put("%d", n); }
void PtyStream::put(float x) { put("%f", (double)x); }

// Writes text segment by segment, applying the width rule to each one and
// turning its terminator into cr() or lf(). A line end that closes the text
// ends it: no empty segment follows, so it cannot add a line of its own.
void PtyStream::put_segments(const char* text) {
  do {
    size_t len = strcspn(text, "\n\f");
    column += (int)len;
    if (column >= width) {
      fputc('\n', file);
      fflush(file);
      column = (int)len;
    }
    fwrite(text, 1, len, file);
    char end = text[len];
    if (end == '\0') return;
    if (end == '\n')
      cr();
    else
      lf();
    text += len + 1;
  } while (*text);
}

void PtyStream::put(TmpPtyStream* t) {
  fflush(t->file);
  rewind(t->file);
  int c;
  while ((c = fgetc(t->file)) != EOF) {
    if (c == '\n')
      cr();
    else if (c == '\f')
      lf();
    else
      fputc(c, file);
  }
}

void PtyStream::cr() {
  fputc('\n', file);
  fflush(file);
  for (int i = 0; i < tab_level; i++) fputs(tab_string, file);
  column = tab_level * (int)strlen(tab_string);
}

void PtyStream::lf() {
  fputc('\n', file);
  fflush(file);
  column = 0;
}

void PtyStream::tab() { tab_level++; }

void PtyStream::untab() {
  if (tab_level == 0) {
    fputs("PtyStream::untab : unbalanced untab\n", stderr);
    return;
  }
  tab_level--;
}

void PtyStream::flush() { fflush(file); }
