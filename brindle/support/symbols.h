// Symbol table of one loaded program.
//
// Every name brindle handles (identifiers, type and function names, the
// written forms of constants, generated names) becomes a small positive
// integer, its symbol, numbered from 1 in order of first insertion; 0 means
// "no symbol". Strings are packed into 16 KiB pages of a StringTape (a chained
// hash table) and found back by number through a StringArray of chunks.
// Nothing is ever removed from a table.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

// A growable array of pointer slots built from chunks of a fixed size. Chunks
// are linked through `next` and each knows its `base` (index of its slot 0);
// a directory beside the chain gives constant-time access to any chunk.
// New chunks are zero-filled.
template <typename T>
struct ChunkArray {
  T* items;
  int size;
  ChunkArray* next;
  int last_used;
  int base;

  explicit ChunkArray(int chunk_size, int first_base = 0)
      : items(new T[chunk_size]()),
        size(chunk_size),
        next(nullptr),
        last_used(-1),
        base(first_base) {}
  ChunkArray(const ChunkArray&) = delete;
  ChunkArray& operator=(const ChunkArray&) = delete;
  ~ChunkArray() {
    delete[] items;
    for (size_t k = 1; k < dir.size(); k++) {
      dir[k]->next = nullptr;
      delete dir[k];
    }
  }

  // Address of slot i (0-based over the whole array); chunks are appended up
  // to the one holding i. Only the first chunk may be asked for slots.
  T* operator[](int i) {
    if (dir.empty()) dir.push_back(this);
    int k = i / size;
    while (static_cast<int>(dir.size()) <= k) {
      ChunkArray* last = dir.back();
      last->last_used = last->size - 1;
      last->next = new ChunkArray(size, last->base + last->size);
      dir.push_back(last->next);
    }
    ChunkArray* c = dir[k];
    int j = i - c->base;
    if (c->last_used < j) c->last_used = j;
    return &c->items[j];
  }

  // Number of slots up to the highest one accessed.
  int count() const {
    int n = 0;
    for (const ChunkArray* c = this; c; c = c->next) {
      if (c->last_used + 1 < c->size) return n + c->last_used + 1;
      n += c->size;
    }
    return n;
  }

  // Number of chunks in the chain.
  int nb_chunks() const { return dir.empty() ? 1 : static_cast<int>(dir.size()); }

 private:
  std::vector<ChunkArray*> dir;  // every chunk of the chain, first chunk included
};

using StringArray = ChunkArray<char*>;

// One string of a hash chain.  `hash` is the string's full stronger hash
// (once the tape has grown), so that a walk compares strings only when it
// matches.
struct STapeHashItem {
  char* str;
  int index;
  uint32_t hash;
  STapeHashItem* next;
};

// One storage page; pages form a list whose head is being filled.
struct STapePage {
  enum { SIZE = 16384, ROOM = 16380 };
  STapePage* next;
  char data[SIZE];
};

// Chained hash table whose strings live in pages. The bucket of a string is
// the nibble-sum hash below while the table keeps its initial size; when the
// chains get long the table grows and switches to a stronger hash.
class StringTape {
 public:
  STapeHashItem** buckets = nullptr;
  int hash_size = 0;
  int nb_strings = 0;
  int occupied = 0;
  int coll_max = 0;
  STapePage* pages = nullptr;
  int page_room = 0;
  char* page_cursor = nullptr;

  StringTape() = default;
  StringTape(const StringTape&) = delete;
  StringTape& operator=(const StringTape&) = delete;
  ~StringTape();

  void init(int size);
  // Nibble-sum hash of s, in [0, hash_size) (the bucket choice at initial size).
  int hash_code(const char* s) const;
  STapeHashItem* internal_add(const char* s);
  STapeHashItem* internal_find(const char* s);

 private:
  bool grown = false;  // buckets chosen by the stronger hash
  // Items are taken from blocks of ITEM_BLOCK, freed with the tape.
  enum { ITEM_BLOCK = 1024 };
  std::vector<STapeHashItem*> item_blocks;
  int block_room = 0;

  static uint64_t strong_hash(const char* s);
  int bucket_of(const char* s, uint64_t h) const;
  STapeHashItem* walk(const char* s, int b, uint32_t h, int* walked);
  STapeHashItem* new_item(char* str, int index, uint32_t h, STapeHashItem* next);
  void grow();
  char* store(const char* s);
};

class SymbolTable {
 public:
  enum { ADD_BUFFER = 10240, BUFFER = 1024, CHUNK_SIZE = 1000, HASH_SIZE = 5041 };

  int nb_symbols = 0;
  int cursor = 0;
  StringTape tape;
  int chunk_size;
  StringArray names;

  explicit SymbolTable(int chunk = CHUNK_SIZE, int hash = HASH_SIZE);
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  int add(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  int vadd(const char* fmt, va_list args);
  // add("%s", text) without the formatting: the reader's hot path.
  int add_text(const char* text);
  int find(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  int find_then_add(int* out, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  int find_then_get(int* out, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

  // The string of symbol i (1 <= i <= nb_symbols); "" for any other number.
  const char* symbol(int i);
  const char* operator[](int i) { return symbol(i); }

  void print();
  void init_iterate() { cursor = 0; }
  const char* iterate();
  void print_statistics(FILE* f);

 private:
  int enter(const char* text);
};
