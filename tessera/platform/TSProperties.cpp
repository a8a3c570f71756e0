/*
 * Parses text of nested namespaces into a tree of name and value strings, lets namespaces inherit
 * from one another by id, and converts values to numbers, vectors or colours only when asked.
 * createNonRefCounted drives it: the reading constructor recurses through the bytes with one
 * shared index, then an inheritance pass rewrites the finished tree, then the "#" path picks a
 * namespace, which is cloned out. The typed getters go through getString, which falls back on the
 * property cursor when no name is given and looks "${var}" up along the parent links. Those links
 * therefore have to stay valid, so namespaces dropped during inheritance are parked until relink
 * has run.
 */
#include "tessera/platform/TSProperties.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

namespace {

// A line holds at most this many characters; the rest reads as a line of its own.
const size_t kMaxLineLength = 2047;
// Deeper nesting than any real file, well before recursion could exhaust the stack.
const int kMaxNamespaceDepth = 256;
// Inheritance may nest copies a little deeper than the file itself.
const int kMaxInheritedDepth = 2 * kMaxNamespaceDepth;
// Namespaces plus properties that one inheritance pass may copy. Real files copy a
// few hundred; parent ids that feed on each other would otherwise copy without end.
const size_t kInheritanceBudget = size_t(1) << 14;
// The same six characters std::isspace accepts in the "C" locale, so trim and skipWhiteSpace agree
// there on what is blank.
const char kSpaces[] = " \t\n\v\f\r";

// The cast matters for bytes of 0x80 and up: as a negative char they would be outside the range
// std::isspace accepts.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Text of blanks alone gives an empty string. Otherwise both searches succeed: for "  a b " first
// is 2 and last is 4, so 3 characters, "a b", remain.
std::string trim(const std::string& s) {
    size_t first = s.find_first_not_of(kSpaces);
    if (first == std::string::npos) return std::string();
    size_t last = s.find_last_not_of(kSpaces);
    return s.substr(first, last - first + 1);
}

// Needs no length check: compare stops at the end of a shorter string and then reports a
// difference.
bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The size test has to come first, since s.size() - n would wrap around for a string shorter
    // than the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// "${name}": at least four characters, "${" first and "}" last.
bool isVariable(const char* text, std::string* name) {
    if (text == nullptr) return false;
    const size_t n = std::strlen(text);
    // The length test comes before the indexing, and it also rejects "${}", which has three
    // characters and no name.
    if (n < 4 || text[0] != '$' || text[1] != '{' || text[n - 1] != '}') return false;
    // Drops two characters in front and one behind: "${ab}" has n = 5, so 2 characters from
    // position 2 give "ab".
    name->assign(text + 2, n - 3);
    return true;
}

// The text up to `end` (or its end) starting at `from`, trimmed.
std::string trimmedRange(const std::string& s, size_t from, size_t end) {
    // A delimiter that was not found means the rest of the line belongs to the range.
    if (end == std::string::npos) end = s.size();
    return end > from ? trim(s.substr(from, end - from)) : std::string();
}

// What "%ld" reads, saturated at the range instead of undefined past it.
long clampedLong(const char* text) { return std::strtol(text, nullptr, 10); }

} // namespace

// State of one inheritance pass over a tree. Namespaces that a step removes are
// parked here, not deleted, until the pass ends: a parent found by id can be one
// of them, and copies made during the pass may still link to them.
struct Properties::InheritancePass {
    // Owned by the pass. An entry stands for its whole subtree, and it must already be detached
    // from the live tree, or it would be deleted twice.
    std::vector<Properties*> removed;
    // The chain of namespaces whose parents are being resolved right now; meeting one of them
    // again as a parent means the ids form a cycle.
    std::vector<const Properties*> inProgress;
    std::unordered_set<const Properties*> resolved;
    size_t budget = kInheritanceBudget;
    bool stopped = false;
    bool loggedDepth = false;

    // Runs at the end of the pass, so relink has to be called before; afterwards a leftover link
    // to a parked namespace would dangle.
    ~InheritancePass() {
        for (Properties* p : removed) delete p;
    }

    // Takes `units` from the budget; false, and no more inheritance in this pass,
    // once it runs out.
    bool charge(size_t units) {
        // Refusing is final: after one charge too large for what is left, smaller ones fail too,
        // and the message is logged just once.
        if (!stopped && units <= budget) {
            budget -= units;
            return true;
        }
        if (!stopped) log("Properties: inheritance copies without end (parent ids that feed on each other); stopped");
        stopped = true;
        return false;
    }

    // Counts what copying the subtree creates: a namespace with 3 properties and one empty child
    // costs 4 + 1 = 5.
    static size_t units(const Properties* p) {
        size_t n = 1 + p->_properties.size();
        for (const Properties* c : p->_namespaces) n += units(c);
        return n;
    }

    // Levels of the subtree, 1 for a namespace without children.
    static int height(const Properties* p) {
        int h = 0;
        for (const Properties* c : p->_namespaces) h = std::max(h, height(c));
        return h + 1;
    }

    // Like getNamespace(id) (depth-first, each namespace before its children), also
    // giving the match's distance below `p`.
    static Properties* findById(const Properties* p, const std::string& id, int level, int* found) {
        // The level counts from `p`, so its direct children are called with 1. resolveChild adds
        // it to its own depth to get the match's distance from the root.
        for (Properties* c : p->_namespaces) {
            if (c->_id == id) {
                *found = level;
                return c;
            }
            if (Properties* deeper = findById(c, id, level + 1, found)) return deeper;
        }
        return nullptr;
    }

    static void collect(const Properties* p, std::unordered_set<const Properties*>* out) {
        out->insert(p);
        for (const Properties* c : p->_namespaces) collect(c, out);
    }

    // A live namespace must not keep a parent link to a removed one; it links to the
    // namespace that holds it instead.
    void relink(Properties* root) {
        if (removed.empty()) return;
        std::unordered_set<const Properties*> dead;
        // Takes in the whole subtrees, because a live copy may link to a namespace deep inside a
        // parked one. The set is used for comparing pointers only.
        for (const Properties* p : removed) collect(p, &dead);
        relinkBelow(root, dead);
    }

    static void relinkBelow(Properties* p, const std::unordered_set<const Properties*>& dead) {
        for (Properties* c : p->_namespaces) {
            // Only links into parked subtrees change. A copy whose parent link leads to a living
            // namespace keeps it, and goes on finding variables there.
            if (dead.count(c->_parent) != 0) c->_parent = p;
            relinkBelow(c, dead);
        }
    }
};

Properties::Properties() = default;

// The parent link is set before readProperties runs, because reading already needs it: depth()
// counts along it and setVariable searches up it. Children are constructed from inside
// readProperties, so one call on the root reads the whole nesting.
Properties::Properties(Data* data, ssize_t* dataIdx, const std::string& name, const char* id,
                       const char* parentID, Properties* parent)
    : _dataIdx(dataIdx), _data(data), _namespace(name), _parent(parent) {
    if (id != nullptr) _id = id;
    if (parentID != nullptr) _parentID = parentID;
    readProperties();
    rewind();
}

// The kept parent link lets a copy look variables up in the namespaces above the one it was copied
// from. clone() is the one to use for a tree that must stand by itself.
Properties::Properties(const Properties& copy)
    : _dataIdx(copy._dataIdx),
      _data(copy._data),
      _namespace(copy._namespace),
      _id(copy._id),
      _parentID(copy._parentID),
      _properties(copy._properties),
      _parent(copy._parent) {
    _namespaces.reserve(copy._namespaces.size());
    for (const Properties* child : copy._namespaces) _namespaces.push_back(new Properties(*child));
    rewind();
}

// Deletes the subtree from the top down. The parent and the data are only pointed to, not owned.
Properties::~Properties() {
    delete _variables;
    for (Properties* child : _namespaces) delete child;
}

Properties* Properties::createNonRefCounted(const std::string& url) {
    if (url.empty()) return nullptr;

    std::string fileName = url;
    std::vector<std::string> path;
    // Splits at the last "#", so the file name may contain one itself: "a#b.txt#x/y" loads
    // "a#b.txt" and follows "x", then "y".
    const size_t hash = url.rfind('#');
    if (hash != std::string::npos) {
        fileName = url.substr(0, hash);
        const std::string ids = url.substr(hash + 1);
        // An empty path names the root; otherwise every "/" splits, so a trailing
        // "/" asks for a namespace with an empty id.
        if (!ids.empty()) {
            size_t start = 0;
            while (true) {
                size_t slash = ids.find('/', start);
                path.push_back(ids.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
                if (slash == std::string::npos) break;
                start = slash + 1;
            }
        }
    }

    FileUtils* files = FileUtils::getInstance();
    // The nodes keep pointers to this local and to dataIdx, which only the reading methods
    // dereference. Nothing may read through them once this function has returned.
    Data data = files != nullptr ? files->loadFileData(fileName) : Data();
    ssize_t dataIdx = 0;
    Properties* root = new Properties(&data, &dataIdx, std::string(), nullptr, nullptr, nullptr);
    {
        // The block ends the pass, and deletes what it parked, before the path is followed; relink
        // must stay inside it.
        InheritancePass pass;
        root->resolveInheritance(&pass, 0);
        pass.relink(root);
    }

    Properties* found = root;
    for (const std::string& id : path) {
        Properties* next = nullptr;
        // Each step of the path looks at direct children only and takes the first match, unlike
        // getNamespace, which searches deeper by default.
        for (Properties* child : found->_namespaces) {
            if (child->_id == id) {
                next = child;
                break;
            }
        }
        found = next;
        if (found == nullptr) break;
    }
    if (found == nullptr) {
        delete root;
        return nullptr;
    }
    if (found != root) {
        // The clone has no link into the tree, so the root can be deleted and the caller owns just
        // the part it asked for.
        Properties* copy = found->clone();
        delete root;
        found = copy;
    }
    found->rewind();
    return found;
}

void Properties::skipWhiteSpace() {
    const ssize_t size = _data->getSize();
    const unsigned char* bytes = _data->getBytes();
    while (*_dataIdx < size && isSpace(static_cast<char>(bytes[*_dataIdx]))) ++*_dataIdx;
}

// False means no bytes were left. A last line without "\n" still counts, and a "\r" stays in the
// text for trim to remove.
bool Properties::readLine(std::string* line) {
    line->clear();
    const ssize_t size = _data->getSize();
    const unsigned char* bytes = _data->getBytes();
    if (*_dataIdx >= size) return false;
    // Stops at the length limit without dropping anything: 5000 characters without blanks come
    // back as lines of 2047, 2047 and 906.
    while (*_dataIdx < size && line->size() < kMaxLineLength) {
        const char c = static_cast<char>(bytes[*_dataIdx]);
        ++*_dataIdx;
        if (c == '\n') break;
        line->push_back(c);
    }
    return true;
}

// The root gives 0. It follows the parent links, so it also works while the namespaces above are
// still being read.
int Properties::depth() const {
    int d = 0;
    for (const Properties* p = _parent; p != nullptr; p = p->_parent) ++d;
    return d;
}

// Takes lines from the shared index until a "}", a line it cannot use, or the end of the data. A
// header line hands the index to a new child, which reads its own body and leaves the index behind
// it, so this loop carries on after the child.
void Properties::readProperties() {
    bool inComment = false;
    std::string line;
    while (true) {
        skipWhiteSpace();
        // Taken after the blanks are skipped, so that character k of the line is byte lineStart +
        // k; the "{}" case below relies on it.
        const ssize_t lineStart = *_dataIdx;
        if (!readLine(&line)) return;
        const ssize_t lineEnd = *_dataIdx;

        if (inComment) {
            if (startsWith(line, "*/") || endsWith(trim(line), "*/")) inComment = false;
            continue;
        }
        // The rest of a "/*" line is ignored, even a "*/" on it.
        if (startsWith(line, "/*")) {
            inComment = true;
            continue;
        }
        // Only whole lines can be "//" comments; behind a value the slashes are part of the value.
        if (startsWith(line, "//")) continue;

        // Tested before the header syntax, so a brace inside a value does not open a namespace.
        if (line.find('=') != std::string::npos) {
            // Leading "=" are skipped and the next one after the name splits the line, so later
            // ones stay in the value: "a = b = c" gives "a" and "b = c".
            const size_t nameStart = line.find_first_not_of('=');
            const size_t nameEnd = nameStart == std::string::npos ? nameStart : line.find('=', nameStart);
            // A line without a name or without anything after its "=" ends this namespace.
            if (nameEnd == std::string::npos || nameEnd + 1 >= line.size()) return;
            const std::string name = trim(line.substr(nameStart, nameEnd - nameStart));
            if (name.empty()) return;
            const std::string value = trim(line.substr(nameEnd + 1));
            std::string variable;
            // Variables are stored apart from the properties, so getNextProperty does not list
            // them. A "${var}" used as a value is stored as written and looked up when it is read.
            if (isVariable(name.c_str(), &variable)) setVariable(variable.c_str(), value.c_str());
            else _properties.emplace_back(name, value);
            continue;
        }

        const char* wordEnds = " \t\n{";
        const size_t nameStart = line.find_first_not_of(wordEnds);
        // The whole line is already consumed, so text behind a "}" is dropped. In the root there
        // is no enclosing loop to go on, so a stray "}" ends the reading of the file.
        if (nameStart == std::string::npos || line[nameStart] == '}') return;
        size_t afterName = line.find_first_of(wordEnds, nameStart);
        if (afterName == std::string::npos) afterName = line.size();
        const std::string name = line.substr(nameStart, afterName - nameStart);
        // For "mesh box : base {" the name is "mesh", the id runs up to the ":" and trims to
        // "box", and the parent id between ":" and "{" is "base".
        const std::string id = trimmedRange(line, afterName, line.find_first_of(":{", afterName));
        std::string parentID;
        const size_t colon = line.find(':', afterName);
        if (colon != std::string::npos) parentID = trimmedRange(line, colon + 1, line.find('{', colon + 1));

        const bool braceOnLine = line.find('{') != std::string::npos;
        if (!braceOnLine) {
            // A header may have its "{" on a later line; anything else makes it a property.
            skipWhiteSpace();
            // Takes just the brace, so the child may start reading right behind it. With the brace
            // on the header line, the child starts on the next line instead.
            if (*_dataIdx < _data->getSize() && _data->getBytes()[*_dataIdx] == '{') {
                ++*_dataIdx;
            } else {
                // A line such as "visible true" ends up here, as property "visible" with the value
                // "true"; a parent id on it is not kept.
                _properties.emplace_back(name, id);
                continue;
            }
        }
        // The child would lie at depth() + 1, so the deepest one allowed is at 255. Moving the
        // index to the end of the data makes the enclosing loops stop as well.
        if (depth() + 1 >= kMaxNamespaceDepth) {
            log("Properties: namespaces nested deeper than %d levels; the rest of the file is ignored",
                kMaxNamespaceDepth);
            *_dataIdx = _data->getSize();
            return;
        }
        // "name id {}" on one line: the child reads just the "}" and is empty.
        const size_t close = line.find('}');
        const bool emptyBody =
            braceOnLine && close != std::string::npos && close == line.find_last_not_of(kSpaces);
        // Steps back to the "}" so that the child's first line closes it at once; otherwise it
        // would take the lines after this one as its body.
        if (emptyBody) *_dataIdx = lineStart + static_cast<ssize_t>(close);
        _namespaces.push_back(new Properties(_data, _dataIdx, name, id.c_str(), parentID.c_str(), this));
        // Matters for a line cut at kMaxLineLength: the child counts afresh from the "}" and may
        // have read past the cut.
        if (emptyBody) *_dataIdx = lineEnd;
    }
}

const char* Properties::getNextProperty() {
    const ssize_t n = static_cast<ssize_t>(_properties.size());
    // With two properties the cursor goes 0, 1, 2 (null), then 0 again. Without any it stays at 0
    // after the first call and the result is null each time.
    _propertiesItr = _propertiesItr >= n ? 0 : _propertiesItr + 1;
    return _propertiesItr < n ? _properties[static_cast<size_t>(_propertiesItr)].name.c_str() : nullptr;
}

Properties* Properties::getNextNamespace() {
    const ssize_t n = static_cast<ssize_t>(_namespaces.size());
    _namespacesItr = _namespacesItr >= n ? 0 : _namespacesItr + 1;
    // The returned namespace keeps its own cursors where they were; rewind() resets only the
    // namespace it is called on.
    return _namespacesItr < n ? _namespaces[static_cast<size_t>(_namespacesItr)] : nullptr;
}

void Properties::rewind() {
    _propertiesItr = -1;
    _namespacesItr = -1;
}

Properties* Properties::getNamespace(const char* id, bool searchNames, bool recurse) const {
    if (id == nullptr) return nullptr;
    for (Properties* child : _namespaces) {
        const std::string& key = searchNames ? child->_namespace : child->_id;
        // An empty `id` is a valid search and matches the first child without one.
        if (key == id) return child;
        if (recurse) {
            if (Properties* found = child->getNamespace(id, searchNames, true)) return found;
        }
    }
    return nullptr;
}

// The first of several equal names wins. Duplicates can occur, because reading appends each line
// without looking for an earlier one.
const Property* Properties::findProperty(const char* name) const {
    for (const Property& p : _properties) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

// A "${var}" name is compared as a plain property name here, not looked up as a variable.
bool Properties::exists(const char* name) const { return name != nullptr && findProperty(name) != nullptr; }

const char* Properties::resolveValue(const std::string& value, const char* defaultValue) const {
    std::string variable;
    // Resolves one step only: a variable whose own value is "${other}" comes back as that text.
    if (isVariable(value.c_str(), &variable)) return getVariable(variable.c_str(), defaultValue);
    // Points into the string passed in, so callers have to pass a stored property value and not a
    // temporary.
    return value.c_str();
}

const char* Properties::getString(const char* name, const char* defaultValue) const {
    if (name != nullptr) {
        std::string variable;
        if (isVariable(name, &variable)) return getVariable(variable.c_str(), defaultValue);
        const Property* p = findProperty(name);
        return p != nullptr ? resolveValue(p->value, defaultValue) : defaultValue;
    }
    // True before the first getNextProperty() and after it has returned null, when no property is
    // under the cursor.
    if (_propertiesItr < 0 || _propertiesItr >= static_cast<ssize_t>(_properties.size())) return defaultValue;
    return resolveValue(_properties[static_cast<size_t>(_propertiesItr)].value, defaultValue);
}

bool Properties::setString(const char* name, const char* value) {
    // Copied first, because `value` may come from getString on this same tree and point into text
    // that the assignment or a growing vector would destroy.
    const std::string text = value != nullptr ? value : "";
    if (name != nullptr) {
        for (Property& p : _properties) {
            if (p.name == name) {
                p.value = text;
                return true;
            }
        }
        _properties.emplace_back(name, text);
        return true;
    }
    if (_propertiesItr < 0 || _propertiesItr >= static_cast<ssize_t>(_properties.size())) return false;
    _properties[static_cast<size_t>(_propertiesItr)].value = text;
    return true;
}

Properties::Type Properties::getType(const char* name) const {
    const char* value = getString(name);
    if (value == nullptr) return NONE;

    // The number of commas alone decides for lists, without a look at the parts: "1,2,3" has 2 and
    // is VECTOR3, and so is "a,b,c".
    const size_t commas = static_cast<size_t>(std::count(value, value + std::strlen(value), ','));
    switch (commas) {
    case 0: break;
    case 1: return VECTOR2;
    case 2: return VECTOR3;
    case 3: return VECTOR4;
    case 15: return MATRIX;
    default: return STRING;
    }
    // A number: optional "-", a digit, then digits with at most one ".".
    const char* p = value;
    // So "-5" and "5." are numbers, while "-.5", "+1" and "1e3" are strings, as is empty text.
    if (*p == '-') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return STRING;
    bool dot = false;
    for (++p; *p != '\0'; ++p) {
        if (*p == '.' && !dot) dot = true;
        else if (!std::isdigit(static_cast<unsigned char>(*p))) return STRING;
    }
    return NUMBER;
}

bool Properties::getBool(const char* name, bool defaultValue) const {
    const char* value = getString(name);
    // Only the exact text "true" counts; "True" or "1" gives false. The default is used for a
    // missing value, not for an unknown word.
    return value != nullptr ? std::strcmp(value, "true") == 0 : defaultValue;
}

int Properties::getInt(const char* name) const {
    const char* value = getString(name);
    if (value == nullptr) return 0;
    // As "%d" reads it, without its undefined result past the int range.
    const long v = clampedLong(value);
    // Narrowing comes after the comparison: "3000000000" gives INT_MAX. Where long is as narrow as
    // int, strtol has already saturated.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

long Properties::getLong(const char* name) const {
    const char* value = getString(name);
    return value != nullptr ? clampedLong(value) : 0L;
}

float Properties::getFloat(const char* name) const {
    const char* value = getString(name);
    float f = 0.0f;
    // A leading number is enough, so "1.5abc" reads as 1.5.
    if (value == nullptr || std::sscanf(value, "%f", &f) != 1) return 0.0f;
    return f;
}

bool Properties::getMat4(const char* name, Mat4* out) const {
    const char* value = getString(name);
    // Read into a local array first, so a list that breaks off early leaves none of its numbers in
    // `out`.
    float m[16];
    if (value != nullptr &&
        std::sscanf(value, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2], &m[3], &m[4],
                    &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14], &m[15]) == 16) {
        out->set(m);
        return true;
    }
    out->set(Mat4::IDENTITY);
    return false;
}

// A missing property arrives as null, which the parsers treat like malformed text.
bool Properties::getVec2(const char* name, Vec2* out) const { return parseVec2(getString(name), out); }
bool Properties::getVec3(const char* name, Vec3* out) const { return parseVec3(getString(name), out); }
bool Properties::getVec4(const char* name, Vec4* out) const { return parseVec4(getString(name), out); }

bool Properties::getQuaternionFromAxisAngle(const char* name, Quaternion* out) const {
    return parseAxisAngle(getString(name), out);
}

bool Properties::getColor(const char* name, Vec3* out) const { return parseColor(getString(name), out); }
bool Properties::getColor(const char* name, Vec4* out) const { return parseColor(getString(name), out); }

bool Properties::parseVec2(const char* str, Vec2* out) {
    float x, y;
    // Counts the conversions, so a lone "1" fails. Blanks may follow a comma but not precede it,
    // and text after the last number is ignored: "1,2,3" gives (1, 2).
    if (str != nullptr && std::sscanf(str, "%f,%f", &x, &y) == 2) {
        out->set(x, y);
        return true;
    }
    out->set(0.0f, 0.0f);
    return false;
}

bool Properties::parseVec3(const char* str, Vec3* out) {
    float x, y, z;
    if (str != nullptr && std::sscanf(str, "%f,%f,%f", &x, &y, &z) == 3) {
        out->set(x, y, z);
        return true;
    }
    out->set(0.0f, 0.0f, 0.0f);
    return false;
}

bool Properties::parseVec4(const char* str, Vec4* out) {
    float x, y, z, w;
    if (str != nullptr && std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &w) == 4) {
        out->set(x, y, z, w);
        return true;
    }
    out->set(0.0f, 0.0f, 0.0f, 0.0f);
    return false;
}

bool Properties::parseAxisAngle(const char* str, Quaternion* out) {
    float x, y, z, degrees;
    if (str != nullptr && std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &degrees) == 4) {
        // The quaternion takes radians, so an angle of 180 is passed on as pi.
        out->set(Vec3(x, y, z), degrees * MATH_DEGREES_TO_RADIANS);
        return true;
    }
    out->set(0.0f, 0.0f, 0.0f, 1.0f);
    return false;
}

bool Properties::parseColor(const char* str, Vec3* out) {
    unsigned int color;
    // The length is checked because "%x" would also accept fewer digits. "#FF8000" reads as
    // 0xFF8000, giving 1, 128 / 255 and 0.
    if (str != nullptr && std::strlen(str) == 7 && str[0] == '#' && std::sscanf(str + 1, "%x", &color) == 1) {
        out->set(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f);
        return true;
    }
    out->set(0.0f, 0.0f, 0.0f);
    return false;
}

bool Properties::parseColor(const char* str, Vec4* out) {
    unsigned int color;
    if (str != nullptr && std::strlen(str) == 9 && str[0] == '#' && std::sscanf(str + 1, "%x", &color) == 1) {
        // Red is the top byte here and alpha the lowest, so each channel sits 8 bits higher than
        // in the six-digit form: "#FF000080" has alpha 128 / 255.
        out->set(((color >> 24) & 0xFF) / 255.0f, ((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                 (color & 0xFF) / 255.0f);
        return true;
    }
    out->set(0.0f, 0.0f, 0.0f, 0.0f);
    return false;
}

const char* Properties::getVariable(const char* name, const char* defaultValue) const {
    if (name == nullptr) return defaultValue;
    // Starts here and climbs, so the innermost definition wins. The result points into the stored
    // variable and may become invalid when variables are set.
    for (const Properties* p = this; p != nullptr; p = p->_parent) {
        if (p->_variables == nullptr) continue;
        for (const Property& v : *p->_variables) {
            if (v.name == name) return v.value.c_str();
        }
    }
    return defaultValue;
}

void Properties::setVariable(const char* name, const char* value) {
    if (name == nullptr) return;
    const std::string text = value != nullptr ? value : "";
    Property* outermost = nullptr;
    for (Properties* p = this; p != nullptr; p = p->_parent) {
        if (p->_variables == nullptr) continue;
        for (Property& v : *p->_variables) {
            // No break here: the climb goes on to the root and each match replaces the one before,
            // which leaves the outermost.
            if (v.name == name) outermost = &v;
        }
    }
    if (outermost != nullptr) {
        outermost->value = text;
        return;
    }
    // Created on first use; a namespace without variables holds just a null pointer, which both
    // lookups skip.
    if (_variables == nullptr) _variables = new std::vector<Property>();
    _variables->emplace_back(name, text);
}

Properties* Properties::clone() {
    Properties* p = new Properties();
    p->_dataIdx = _dataIdx;
    p->_data = _data;
    p->_namespace = _namespace;
    p->_id = _id;
    p->_parentID = _parentID;
    p->_properties = _properties;
    p->_namespaces.reserve(_namespaces.size());
    for (Properties* child : _namespaces) {
        Properties* c = child->clone();
        // This is the difference from the copy constructor: links stay inside the new tree, and
        // the top keeps a null parent.
        c->_parent = p;
        p->_namespaces.push_back(c);
    }
    p->rewind();
    return p;
}

void Properties::resolveInheritance(InheritancePass* pass, int depth) {
    // Index loops: resolving one child can replace the children of another.
    for (size_t i = 0; i < _namespaces.size(); ++i) resolveChild(_namespaces[i], depth + 1, depth, pass);
    // Bounds the recursion, as inheritance can deepen the tree while it is being walked.
    if (depth + 1 >= kMaxInheritedDepth) return;
    // Comes after the children here are resolved, so the copies they received are visited too. A
    // copy keeps its parent id and may therefore inherit again.
    for (size_t i = 0; i < _namespaces.size(); ++i) _namespaces[i]->resolveInheritance(pass, depth + 1);
}

// `derived` lies `derivedDepth` below the root; this namespace, `depth` below it, is
// where parent ids are looked up.
void Properties::resolveChild(Properties* derived, int derivedDepth, int depth, InheritancePass* pass) {
    // Each namespace inherits once, whether as someone's parent first or in order;
    // merging twice would lay the same children over each other again.
    if (derived->_parentID.empty() || pass->resolved.count(derived) != 0 || pass->stopped) return;
    int parentLevel = 0;
    // Searches siblings and whatever lies below them, including the subtree of `derived`, so the
    // parent can be one of its own descendants.
    Properties* parent = InheritancePass::findById(this, derived->_parentID, 1, &parentLevel);
    if (parent == nullptr) return;
    // A cycle of parent ids inherits nothing at the point where it closes.
    if (parent == derived ||
        std::find(pass->inProgress.begin(), pass->inProgress.end(), parent) != pass->inProgress.end())
        return;
    // The parent has to be complete before it is copied: with c inheriting from b and b from a,
    // resolving c first makes b take over a, so c gets both.
    pass->inProgress.push_back(derived);
    resolveChild(parent, depth + parentLevel, depth, pass);
    pass->inProgress.pop_back();
    // Marked before the limits are checked, so a namespace refused below is not tried again.
    pass->resolved.insert(derived);

    // Measured after the parent was resolved, since that may have made it taller. Merging lays one
    // tree over the other, so the result is as tall as the taller one. At depth 500 a height of 13
    // ends at level 512 and passes; 14 does not.
    const int height = std::max(InheritancePass::height(parent), InheritancePass::height(derived));
    if (derivedDepth + height - 1 > kMaxInheritedDepth) {
        if (!pass->loggedDepth)
            log("Properties: \"%s\" would nest deeper than %d levels by inheriting; it inherits nothing",
                derived->_id.c_str(), kMaxInheritedDepth);
        pass->loggedDepth = true;
        return;
    }
    // Pays for the copy `written`, for the children that mergeWith may copy out of it again, and
    // for the parent's content: 5 and 10 units cost 20. Nothing has been changed yet, so a refusal
    // leaves `derived` as it was read.
    if (!pass->charge(2 * InheritancePass::units(derived) + InheritancePass::units(parent))) return;

    // Keeps what the namespace itself declares, since its content is about to be replaced by the
    // parent's.
    Properties* written = new Properties(*derived);
    // Copied before the derived namespace's children go: the parent may be one of them.
    std::vector<Property> properties = parent->_properties;
    std::vector<Properties*> children;
    children.reserve(parent->_namespaces.size());
    for (const Properties* child : parent->_namespaces) children.push_back(new Properties(*child));

    // Must come before the assignment that follows, which would otherwise drop the only pointers
    // to the old children.
    pass->removed.insert(pass->removed.end(), derived->_namespaces.begin(), derived->_namespaces.end());
    derived->_namespaces = std::move(children);
    derived->_properties = std::move(properties);
    // Laid on top, so own values win: a parent with color and size under a namespace that sets
    // only size gives the parent's color and the namespace's size.
    derived->mergeWith(written);
    pass->removed.push_back(written);
    derived->rewind();
}

void Properties::mergeWith(Properties* overlay) {
    // The overlay's values read as getString sees them there, variables included.
    for (size_t i = 0; i < overlay->_properties.size(); ++i) {
        // Selects by position, because reading by name would return the first of several equal
        // names each time.
        overlay->_propertiesItr = static_cast<ssize_t>(i);
        // A "${var}" is replaced by its value at this moment, so changing the variable later does
        // not reach the merged property.
        const char* value = overlay->getString();
        const std::string text = value != nullptr ? value : "";
        setString(overlay->_properties[i].name.c_str(), text.c_str());
    }
    // The loop used the cursor as its index; this puts it back before the first element.
    overlay->rewind();

    for (Properties* child : overlay->_namespaces) {
        bool merged = false;
        for (size_t i = 0; i < _namespaces.size(); ++i) {
            Properties* mine = _namespaces[i];
            // Name and id must both match for two children to become one; there is no break, so
            // each matching child receives the overlay.
            if (mine->_namespace == child->_namespace && mine->_id == child->_id) {
                mine->mergeWith(child);
                merged = true;
            }
        }
        // A copy, because the overlay still owns its children and is deleted with the pass. A
        // later overlay child with the same name and id merges into this copy.
        if (!merged) _namespaces.push_back(new Properties(*child));
    }
}

} // namespace tessera
