/*
 * Declares a value tree whose nodes own their contents: a Value carries a type tag and at most one
 * heap payload, while Array and Object wrap a std::vector and a std::map of further Values. Copies
 * are deep and moves take over pointers. Callers build trees through operator[] and the setters or
 * fill them from text with the load methods, then look at them through the getters. OutputFilter
 * and its three policies serve the writer, which stacks them over a stream's buffer.
 */
#pragma once
// JsonBox: the JSON value tree of the profile's cloud progress, with its
// lenient byte-wise reader and its TAB-indented (or compact) writer.
//
// The reader never throws and never reports failure: problems are written
// as lines on the standard output stream and the caller looks at the Value
// it gets. The writer rewrites its output through small filtering stream
// buffers (indentation, indentation removal, escaping of "/").

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace JsonBox {

// Value names these only through pointers and references, so they can stay incomplete here; Array
// and Object need the full Value and follow it.
class Array;
class Object;

// One node of the tree. It owns its payload alone, so a reference into it, from a getter or
// operator[], lasts at most as long as the node lives and keeps its type.
class Value {
 public:
  // The tag selects the union member in use. UNSET is no JSON type: readArray puts it on a new
  // element to see whether reading stored anything, and copies and moves turn it into null.
  enum Type : std::int32_t {
    STRING = 0,
    INTEGER = 1,
    DOUBLE = 2,
    OBJECT = 3,
    ARRAY = 4,
    BOOLEAN = 5,
    NULL_VALUE = 6,
    UNSET = 7,
  };

  // Deepest nesting of objects and arrays the reader follows; a deeper
  // document ends the reading with a diagnostic line.
  static constexpr int kMaxNestingDepth = 256;

  Value();
  // The one-argument constructors are not explicit, so v["n"] = 5 and v["s"] = "x" build the
  // matching Value by themselves.
  Value(std::istream& input);
  Value(const std::string& value);
  // Without this overload a string literal would become a boolean: pointer to bool is a standard
  // conversion and wins over the one to std::string.
  Value(const char* value);
  Value(int value);
  Value(double value);
  Value(const Object& value);
  Value(const Array& value);
  Value(bool value);
  Value(const Value& src);
  // noexcept lets std::vector move its Values when it grows; otherwise it would copy whole
  // subtrees.
  Value(Value&& src) noexcept;
  ~Value();

  Value& operator=(const Value& src);
  Value& operator=(Value&& src) noexcept;

  bool operator==(const Value& rhs) const;
  bool operator!=(const Value& rhs) const;
  bool operator<(const Value& rhs) const;
  bool operator<=(const Value& rhs) const;
  bool operator>(const Value& rhs) const;
  bool operator>=(const Value& rhs) const;

  // Turns a non-object into an empty object; inserts a null member for an
  // absent key.
  Value& operator[](const std::string& key);
  Value& operator[](const char* key);
  // Turns a non-array into an array of index + 1 nulls; index == size
  // appends a null. A larger index fills the gap with nulls.
  Value& operator[](std::size_t index);

  Type getType() const { return type; }
  bool isString() const { return type == STRING; }
  bool isInteger() const { return type == INTEGER; }
  bool isDouble() const { return type == DOUBLE; }
  bool isObject() const { return type == OBJECT; }
  bool isArray() const { return type == ARRAY; }
  bool isBoolean() const { return type == BOOLEAN; }
  bool isNull() const { return type == NULL_VALUE; }

  // Getters never convert: another type gives the empty or zero value.
  const std::string& getString() const;
  // A 0 can be a stored number or the sign of another type; isInteger tells them apart. A DOUBLE
  // gives 0 here, not its rounded value.
  int getInt() const;
  double getDouble() const;
  bool getBoolean() const;
  const Object& getObject() const;
  const Array& getArray() const;

  void setString(const std::string& newString);
  void setInt(int newInt);
  void setDouble(double newDouble);
  void setObject(const Object& newObject);
  void setArray(const Array& newArray);
  void setBoolean(bool newBoolean);
  void setNull();

  // Loading replaces the value only when something readable turns up; otherwise the earlier
  // content stays. Call setNull first where old content must not be taken for fresh data.
  void loadFromString(const std::string& json);
  void loadFromStream(std::istream& input);
  void loadFromFile(const std::string& filePath);
  // Without indent the text has no line ends and no spaces outside strings; escapeAll writes a '/'
  // within a string with a backslash before it.
  void writeToStream(std::ostream& output, bool indent = true, bool escapeAll = false) const;
  void writeToFile(const std::string& filePath, bool indent = true, bool escapeAll = false) const;

  // The four readers start at different places: readString behind the opening quote, readObject
  // and readArray behind the opening bracket, readNumber on the number's first character. An
  // unclosed string leaves result as it was.
  static void readString(std::istream& input, Value& result);
  static void readNumber(std::istream& input, Value& result);
  static void readObject(std::istream& input, Object& result);
  static void readArray(std::istream& input, Array& result);
  // Reads bytes until one that is not whitespace; false at the end of the input.
  static bool readToNonWhiteSpace(std::istream& input, char& currentCharacter);
  static bool isHexDigit(char digit);
  static bool isWhiteSpace(char whiteSpace);
  static std::string escapeMinimumCharacters(const std::string& str);
  static std::string escapeAllCharacters(const std::string& str);
  static std::string escapeToUnicode(char charToEscape);

 private:
  // Holds a single pointer, so a Value stays small whatever its type. The tag says which member
  // may be read; raw serves to set the pointer to null.
  union ValueDataPointer {
    std::string* stringValue;
    int* intValue;
    double* doubleValue;
    Object* objectValue;
    Array* arrayValue;
    bool* boolValue;
    void* raw;
  };

  void clear();
  void copyFrom(const Value& src);
  // Stores `newValue` as the payload of `newType` in `slot`: in place when the
  // value already has that type, else in a new payload made before the old
  // one is freed (the argument may live inside this value).
  template <typename T>
  void assign(Type newType, T* ValueDataPointer::*slot, const T& newValue);
  // Goes through clear() first, because under the UNSET tag clear() would no longer free a
  // payload.
  void markUnset() { clear(); type = UNSET; }

  // For the six types with a payload, data points at one that this Value owns; for NULL_VALUE and
  // UNSET data.raw is nullptr. Code that changes one has to change the other with it.
  Type type;
  ValueDataPointer data;

  friend std::ostream& operator<<(std::ostream& output, const Value& v);
};

// A std::vector of Values behind the usual container interface. Unlike Value::operator[], indexing
// here never grows it: operator[] needs pos < size(), and at() throws std::out_of_range. Adding or
// removing elements can invalidate references and iterators, as with the vector.
class Array {
 public:
  using container = std::vector<Value>;
  using value_type = container::value_type;
  using allocator_type = container::allocator_type;
  using size_type = container::size_type;
  using difference_type = container::difference_type;
  using reference = container::reference;
  using const_reference = container::const_reference;
  using pointer = container::pointer;
  using const_pointer = container::const_pointer;
  using iterator = container::iterator;
  using const_iterator = container::const_iterator;
  using reverse_iterator = container::reverse_iterator;
  using const_reverse_iterator = container::const_reverse_iterator;

  Array() = default;
  // explicit, so that a number is not silently turned into an array of that many elements.
  // Array(3) holds three nulls.
  explicit Array(size_type count, const Value& value = Value()) : data(count, value) {}
  Array(const Array&) = default;
  Array(Array&&) noexcept = default;
  Array& operator=(const Array&) = default;
  Array& operator=(Array&&) noexcept = default;

  void swap(Array& other) { data.swap(other.data); }

  reference operator[](size_type pos) { return data[pos]; }
  const_reference operator[](size_type pos) const { return data[pos]; }
  reference at(size_type pos) { return data.at(pos); }
  const_reference at(size_type pos) const { return data.at(pos); }
  reference front() { return data.front(); }
  const_reference front() const { return data.front(); }
  reference back() { return data.back(); }
  const_reference back() const { return data.back(); }

  iterator begin() { return data.begin(); }
  const_iterator begin() const { return data.begin(); }
  iterator end() { return data.end(); }
  const_iterator end() const { return data.end(); }
  reverse_iterator rbegin() { return data.rbegin(); }
  const_reverse_iterator rbegin() const { return data.rbegin(); }
  reverse_iterator rend() { return data.rend(); }
  const_reverse_iterator rend() const { return data.rend(); }

  size_type size() const { return data.size(); }
  bool empty() const { return data.empty(); }
  size_type capacity() const { return data.capacity(); }
  size_type max_size() const { return data.max_size(); }
  void reserve(size_type size) { data.reserve(size); }
  void resize(size_type count, const Value& value = Value()) { data.resize(count, value); }

  void push_back(const Value& value) { data.push_back(value); }
  void pop_back() { data.pop_back(); }
  iterator insert(const_iterator pos, const Value& value) { return data.insert(pos, value); }
  iterator insert(const_iterator pos, size_type count, const Value& value) { return data.insert(pos, count, value); }
  iterator erase(const_iterator pos) { return data.erase(pos); }
  iterator erase(const_iterator first, const_iterator last) { return data.erase(first, last); }
  void assign(size_type count, const Value& value) { data.assign(count, value); }
  void clear() { data.clear(); }

  friend bool operator==(const Array& lhs, const Array& rhs);
  friend bool operator!=(const Array& lhs, const Array& rhs) { return !(lhs == rhs); }
  friend bool operator<(const Array& lhs, const Array& rhs);
  friend bool operator<=(const Array& lhs, const Array& rhs) { return !(rhs < lhs); }
  friend bool operator>(const Array& lhs, const Array& rhs) { return rhs < lhs; }
  friend bool operator>=(const Array& lhs, const Array& rhs) { return !(lhs < rhs); }

 private:
  container data;
};

// A std::map from key to Value, so keys are unique and kept in std::string order, not in the order
// of insertion. References to a member survive the insertion and erasure of others.
class Object {
 public:
  using container = std::map<std::string, Value>;
  using key_type = container::key_type;
  using mapped_type = container::mapped_type;
  using value_type = container::value_type;
  using size_type = container::size_type;
  using difference_type = container::difference_type;
  using key_compare = container::key_compare;
  using reference = container::reference;
  using const_reference = container::const_reference;
  using iterator = container::iterator;
  using const_iterator = container::const_iterator;
  using reverse_iterator = container::reverse_iterator;
  using const_reverse_iterator = container::const_reverse_iterator;

  Object() = default;
  Object(const Object&) = default;
  Object(Object&&) noexcept = default;
  Object& operator=(const Object&) = default;
  Object& operator=(Object&&) noexcept = default;

  void swap(Object& other) { data.swap(other.data); }

  // Adds a null member for an unknown key and so has no const form; find or count look without
  // changing the object.
  mapped_type& operator[](const key_type& key) { return data[key]; }

  iterator find(const key_type& key) { return data.find(key); }
  const_iterator find(const key_type& key) const { return data.find(key); }
  size_type count(const key_type& key) const { return data.count(key); }
  iterator lower_bound(const key_type& key) { return data.lower_bound(key); }
  const_iterator lower_bound(const key_type& key) const { return data.lower_bound(key); }
  iterator upper_bound(const key_type& key) { return data.upper_bound(key); }
  const_iterator upper_bound(const key_type& key) const { return data.upper_bound(key); }
  std::pair<iterator, iterator> equal_range(const key_type& key) { return data.equal_range(key); }
  std::pair<const_iterator, const_iterator> equal_range(const key_type& key) const { return data.equal_range(key); }

  iterator begin() { return data.begin(); }
  const_iterator begin() const { return data.begin(); }
  iterator end() { return data.end(); }
  const_iterator end() const { return data.end(); }
  reverse_iterator rbegin() { return data.rbegin(); }
  const_reverse_iterator rbegin() const { return data.rbegin(); }
  reverse_iterator rend() { return data.rend(); }
  const_reverse_iterator rend() const { return data.rend(); }

  size_type size() const { return data.size(); }
  bool empty() const { return data.empty(); }
  size_type max_size() const { return data.max_size(); }

  // Keeps the existing member when the key is taken and answers false in the pair; operator[] is
  // the way to overwrite.
  std::pair<iterator, bool> insert(const value_type& value) { return data.insert(value); }
  iterator insert(const_iterator hint, const value_type& value) { return data.insert(hint, value); }
  size_type erase(const key_type& key) { return data.erase(key); }
  iterator erase(const_iterator pos) { return data.erase(pos); }
  iterator erase(const_iterator first, const_iterator last) { return data.erase(first, last); }
  void clear() { data.clear(); }

  friend bool operator==(const Object& lhs, const Object& rhs);
  friend bool operator!=(const Object& lhs, const Object& rhs) { return !(lhs == rhs); }
  friend bool operator<(const Object& lhs, const Object& rhs);
  friend bool operator<=(const Object& lhs, const Object& rhs) { return !(rhs < lhs); }
  friend bool operator>(const Object& lhs, const Object& rhs) { return rhs < lhs; }
  friend bool operator>=(const Object& lhs, const Object& rhs) { return !(lhs < rhs); }

 private:
  container data;
};

// The indented form.
std::ostream& operator<<(std::ostream& output, const Value& v);
std::ostream& operator<<(std::ostream& output, const Array& a);
std::ostream& operator<<(std::ostream& output, const Object& o);

namespace Convert {
std::string encodeToUTF8(const std::u32string& utf32String);
std::u32string decodeUTF8(const std::string& utf8String);
}  // namespace Convert

// A stream buffer without a buffer of its own: every character goes through
// the policy on its way to the destination.
template <typename Inserter>
class OutputFilter : public std::streambuf {
 public:
  // By default the destination stays the caller's and must outlive its use through the filter;
  // with newDeleteWhenFinished the filter deletes it.
  explicit OutputFilter(std::streambuf* newDestination, bool newDeleteWhenFinished = false)
      : destination(newDestination), inserter(), deleteWhenFinished(newDeleteWhenFinished) {}
  OutputFilter(std::streambuf* newDestination, Inserter newInserter, bool newDeleteWhenFinished = false)
      : destination(newDestination), inserter(newInserter), deleteWhenFinished(newDeleteWhenFinished) {}
  OutputFilter(const OutputFilter&) = delete;
  OutputFilter& operator=(const OutputFilter&) = delete;
  ~OutputFilter() override {
    if (deleteWhenFinished) delete destination;
  }

  std::streambuf* getDestination() const { return destination; }
  Inserter& getInserter() { return inserter; }
  virtual OutputFilter* getFilter() { return this; }

 protected:
  // A flush ends here with success: std::endl written through a filter sends its line end on but
  // does not flush the destination.
  int sync() override { return 0; }
  int_type underflow() override { return traits_type::eof(); }
  // No put area is ever set, so the base class calls this for each character. End-of-file as
  // argument asks for a flush, and end-of-file as result makes the stream set badbit.
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return sync();
    if (destination == nullptr) return traits_type::eof();
    return inserter(*destination, ch);
  }

 private:
  std::streambuf* destination;
  Inserter inserter;
  bool deleteWhenFinished;
};

// Puts a TAB at the start of every line that is not empty.
class Indenter {
 public:
  std::streambuf::int_type operator()(std::streambuf& destination, std::streambuf::int_type character);

 private:
  // True from the start because PrintIndented installs its Indenter right after a line end.
  bool atStartOfLine = true;
};

// Removes TABs, line ends and, outside strings, spaces.
class IndentCanceller {
 public:
  std::streambuf::int_type operator()(std::streambuf& destination, std::streambuf::int_type character);

 private:
  // Both flags carry over between calls, since each call sees one character. They start as false,
  // so the filter has to be put on outside a string.
  bool afterBackSlash = false;
  bool inString = false;
};

// Writes a "/" inside a string as "\/".
class SolidusEscaper {
 public:
  std::streambuf::int_type operator()(std::streambuf& destination, std::streambuf::int_type character);

 private:
  bool afterBackSlash = false;
  bool inString = false;
};

}  // namespace JsonBox
