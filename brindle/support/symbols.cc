// Symbol table and string tape: see symbols.h.
#include "support/symbols.h"

#include <cstdlib>
#include <cstring>

#include "support/errors.h"

// A chain longer than this, or more strings than this many per bucket, makes
// the tape grow.
static const int MAX_CHAIN = 48;
static const int MAX_LOAD = 1;

// The tape owns its item blocks, buckets and pages, so a string pointer handed out for a symbol is
// valid only while the tape lives.
StringTape::~StringTape() {
  for (STapeHashItem* block : item_blocks) delete[] block;
  delete[] buckets;
  while (pages) {
    STapePage* next = pages->next;
    delete pages;
    pages = next;
  }
}

// Expects a fresh tape, since the pointers are overwritten without being released, and a size
// above 0, because hash_code divides by it.
void StringTape::init(int size) {
  hash_size = size;
  buckets = new STapeHashItem*[size]();
  nb_strings = occupied = coll_max = 0;
  pages = new STapePage;
  pages->next = nullptr;
  page_room = STapePage::ROOM;
  page_cursor = pages->data;
}

// Sum of groups (7 characters, then 8 at a time); a group's value has the low
// nibbles of its characters as hexadecimal digits, first one most significant.
int StringTape::hash_code(const char* s) const {
  // Example: "abc" gives the digits 1, 2 and 3, so the sum is 0x123 = 291, which is bucket 291 of
  // 5041; "ABC" and "qrs" have the same low nibbles and share that bucket.
  uint32_t sum = 0, group = 0;
  int in_group = 0, limit = 7;
  for (; *s; s++) {
    group = (group << 4) | (static_cast<unsigned char>(*s) & 0xF);
    if (++in_group == limit) {
      sum += group;
      group = 0;
      in_group = 0;
      limit = 8;
    }
  }
  // Adds the unfinished last group; this is 0 when the text ended exactly on a group.
  sum += group;
  return static_cast<int>(sum % static_cast<uint32_t>(hash_size));
}

uint64_t StringTape::strong_hash(const char* s) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a
  for (; *s; s++) h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211ULL;
  return h;
}

// h: the strong hash of s, or 0 before the tape has grown.
int StringTape::bucket_of(const char* s, uint64_t h) const {
  if (!grown) return hash_code(s);
  return static_cast<int>(h % static_cast<uint64_t>(hash_size));
}

// Before the tape has grown, h and the stored hashes are all 0 and strcmp decides alone;
// afterwards the low 32 bits are compared first. walked is written only on a miss, when it is the
// full length of the chain.
STapeHashItem* StringTape::walk(const char* s, int b, uint32_t h, int* walked) {
  int n = 0;
  for (STapeHashItem* it = buckets[b]; it; it = it->next, n++)
    if (it->hash == h && strcmp(it->str, s) == 0) return it;
  *walked = n;
  return nullptr;
}

STapeHashItem* StringTape::internal_find(const char* s) {
  int n = 0;
  uint64_t h = grown ? strong_hash(s) : 0;
  STapeHashItem* it = walk(s, bucket_of(s, h), static_cast<uint32_t>(h), &n);
  if (!it && n > coll_max) coll_max = n + 1;
  return it;
}

STapeHashItem* StringTape::new_item(char* str, int index, uint32_t h, STapeHashItem* next) {
  if (block_room == 0) {
    item_blocks.push_back(new STapeHashItem[ITEM_BLOCK]);
    block_room = ITEM_BLOCK;
  }
  // Slots are handed out from the front: with block_room 1024 the index is 0, with 1 it is 1023.
  // Blocks are never reallocated, so item pointers stay valid as more are added.
  STapeHashItem* it = &item_blocks.back()[ITEM_BLOCK - block_room--];
  *it = {str, index, h, next};
  return it;
}

char* StringTape::store(const char* s) {
  int len = static_cast<int>(strlen(s)) + 1;
  // len includes the final zero. With 10 bytes left, a 10-character name needs 11, so room falls
  // to -1 and a new page starts with 16380 - 11 = 16369 left; the tail of the old page stays
  // unused. A string must fit in one page.
  page_room -= len;
  if (page_room < 0) {
    STapePage* p = new STapePage;
    p->next = pages;
    pages = p;
    page_cursor = p->data;
    page_room = STapePage::ROOM - len;
  }
  char* copy = page_cursor;
  memcpy(copy, s, len);
  page_cursor += len;
  return copy;
}

// A string already present gives back its existing item, so equal strings share one index; a new
// one goes to the head of its chain.
STapeHashItem* StringTape::internal_add(const char* s) {
  uint64_t h = grown ? strong_hash(s) : 0;
  int b = bucket_of(s, h), n = 0;
  if (STapeHashItem* it = walk(s, b, static_cast<uint32_t>(h), &n)) return it;
  if (!buckets[b]) occupied++;
  if (n > coll_max) coll_max = n + 1;
  buckets[b] = new_item(store(s), ++nb_strings, static_cast<uint32_t>(h), buckets[b]);
  // Taken before grow, which relinks items into other buckets but does not move them in memory.
  STapeHashItem* item = buckets[b];
  // With 5041 buckets the 5042nd string triggers growth to 20165, unless a walk past more than 48
  // items did so earlier.
  if (n > MAX_CHAIN || nb_strings > MAX_LOAD * hash_size) grow();
  return item;
}

// Rehash every item into four times as many buckets, keeping each chain's
// relative order; from now on each item keeps its strong hash.
void StringTape::grow() {
  int old_size = hash_size;
  STapeHashItem** old = buckets;
  grown = true;
  hash_size = old_size * 4 + 1;
  buckets = new STapeHashItem*[hash_size]();
  // The last item of each new chain, so that appending needs no walk and keeps the order.
  std::vector<STapeHashItem*> tails(hash_size, nullptr);
  for (int b = 0; b < old_size; b++) {
    for (STapeHashItem* it = old[b]; it;) {
      STapeHashItem* next = it->next;
      uint64_t h = strong_hash(it->str);
      it->hash = static_cast<uint32_t>(h);
      int nb = bucket_of(it->str, h);
      it->next = nullptr;
      if (tails[nb])
        tails[nb]->next = it;
      else
        buckets[nb] = it;
      tails[nb] = it;
      it = next;
    }
  }
  delete[] old;
}

SymbolTable::SymbolTable(int chunk, int hash) : chunk_size(chunk), names(chunk) { tape.init(hash); }

// Format into `buf`; a text that does not fit is a fatal error, never cut.
static void format_name(char* buf, int size, const char* fmt, va_list args) {
  int n = vsnprintf(buf, size, fmt, args);
  if (n < 0 || n >= size) Error("symbol table : name longer than %d characters", size - 1);
}

// Formats the variable arguments after fmt into buf (size bytes).
#define FORMAT_ARGS(buf, size, fmt)  \
  va_list args;                      \
  va_start(args, fmt);               \
  format_name(buf, size, fmt, args); \
  va_end(args)

int SymbolTable::enter(const char* text) {
  STapeHashItem* it = tape.internal_add(text);
  // An index above nb_symbols marks a new string: with 2 symbols, a third gets index 3 and goes to
  // slot 2. This holds as long as strings enter the tape only through here, keeping nb_strings and
  // nb_symbols equal.
  if (it->index > nb_symbols) {
    *names[nb_symbols] = it->str;
    nb_symbols++;
  }
  return it->index;
}

int SymbolTable::add(const char* fmt, ...) {
  if (fmt[0] == '%' && fmt[1] == 's' && fmt[2] == 0) {  // the text as it is: no formatting
    va_list args;
    va_start(args, fmt);
    const char* text = va_arg(args, const char*);
    va_end(args);
    return add_text(text);
  }
  static char buf[ADD_BUFFER];
  FORMAT_ARGS(buf, ADD_BUFFER, fmt);
  return enter(buf);
}

int SymbolTable::add_text(const char* text) {
  // Same limit as the formatted path of add; 10239 characters and the final zero also fit in one
  // tape page.
  if (strlen(text) >= ADD_BUFFER)
    Error("symbol table : name longer than %d characters", ADD_BUFFER - 1);
  return enter(text);
}

int SymbolTable::vadd(const char* fmt, va_list args) {
  char buf[BUFFER];
  format_name(buf, BUFFER, fmt, args);
  return enter(buf);
}

// The formatted name may have at most 1023 characters here, against 10239 in add. 0 cannot be
// confused with a symbol, as numbering starts at 1.
int SymbolTable::find(const char* fmt, ...) {
  char buf[BUFFER];
  FORMAT_ARGS(buf, BUFFER, fmt);
  STapeHashItem* it = tape.internal_find(buf);
  return it ? it->index : 0;
}

int SymbolTable::find_then_add(int* out, const char* fmt, ...) {
  char buf[BUFFER];
  FORMAT_ARGS(buf, BUFFER, fmt);
  // An unchanged string count after enter means the name was already there; out receives the
  // symbol in both cases.
  int before = tape.nb_strings;
  *out = enter(buf);
  return tape.nb_strings == before ? 1 : 0;
}

int SymbolTable::find_then_get(int* out, const char* fmt, ...) {
  char buf[BUFFER];
  FORMAT_ARGS(buf, BUFFER, fmt);
  STapeHashItem* it = tape.internal_find(buf);
  // On a miss out is left untouched.
  if (!it) return 0;
  *out = it->index;
  return 1;
}

const char* SymbolTable::symbol(int i) {
  if (i < 1 || i > nb_symbols) return "";
  return *names[i - 1];
}

void SymbolTable::print() {
  for (int i = 1; i <= nb_symbols; i++) printf("symbol[%3d]= \"%s\"\n", i, symbol(i));
}

const char* SymbolTable::iterate() {
  // The count is read at each call, so symbols added during an iteration are visited too. The
  // table has a single cursor, which nested iterations would share.
  if (cursor >= nb_symbols) return nullptr;
  return *names[cursor++];
}

void SymbolTable::print_statistics(FILE* f) {
  fprintf(f, "hash size  : %5d\n", tape.hash_size);
  fprintf(f, "occupied   : %5d\n", tape.occupied);
  fprintf(f, "coll max   : %5d\n", tape.coll_max);
  fprintf(f, "nb strings : %5d\n", tape.nb_strings);
}
