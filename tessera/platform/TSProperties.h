#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tessera/core/TSData.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"

namespace tessera {

class Properties;

struct Property {
    std::string name;
    std::string value;

    Property(const std::string& aname, const std::string& avalue) : name(aname), value(avalue) {}
};

// A tree read from the properties format: nested namespaces ("name id : parentId {
// ... }") holding name = value lines, with "${var}" variables and inheritance
// between namespaces. The root stands for the file (empty name and id). Values are
// kept as text and converted by the typed getters.
//
// Not reference counted: the caller of createNonRefCounted owns the tree and
// deletes its root. Not thread-safe; one thread at a time.
class Properties {
public:
    // Numbers visible to scripts.
    enum Type { NONE = 0, STRING = 1, NUMBER = 2, VECTOR2 = 3, VECTOR3 = 4, VECTOR4 = 5, MATRIX = 6 };

    // `url` is a file name, optionally followed by "#" and a path of namespace ids
    // separated by "/" that picks one namespace out of the file. Null for an empty
    // url or a path that names nothing; an unreadable file gives an empty root.
    static Properties* createNonRefCounted(const std::string& url);

    // Copies name, ids, properties and the parent link, not the variables; children
    // are copied the same way, so each child copy keeps the parent link of the child
    // it was copied from (the original tree must outlive such links). Rewound.
    Properties(const Properties& copy);
    Properties& operator=(const Properties&) = delete;
    ~Properties();

    // Cursors: each call steps forward and returns the element, or null at the end;
    // the call after the null starts again at the first element.
    const char* getNextProperty();
    Properties* getNextNamespace();
    void rewind();

    // The first child whose id (or, with searchNames, whose namespace name) equals
    // `id`, searched depth-first (each child before its own children) when recurse.
    Properties* getNamespace(const char* id, bool searchNames = false, bool recurse = true) const;
    const char* getNamespace() const { return _namespace.c_str(); }
    const char* getId() const { return _id.c_str(); }

    bool exists(const char* name) const;
    Type getType(const char* name = nullptr) const;

    // With a name: the first property of that name (or, for "${var}", the variable);
    // without: the property under the cursor. A "${var}" value reads as the
    // variable's value. The pointer lives until the property changes.
    const char* getString(const char* name = nullptr, const char* defaultValue = nullptr) const;
    // Null value means empty text. Without a name sets the property under the
    // cursor, false when there is none.
    bool setString(const char* name, const char* value);

    bool getBool(const char* name = nullptr, bool defaultValue = false) const;
    int getInt(const char* name = nullptr) const;
    float getFloat(const char* name = nullptr) const;
    long getLong(const char* name = nullptr) const;
    // On a missing or malformed value: zeros (identity for matrices and
    // quaternions) and false.
    bool getMat4(const char* name, Mat4* out) const;
    bool getVec2(const char* name, Vec2* out) const;
    bool getVec3(const char* name, Vec3* out) const;
    bool getVec4(const char* name, Vec4* out) const;
    // "x,y,z,angle" with the angle in degrees.
    bool getQuaternionFromAxisAngle(const char* name, Quaternion* out) const;
    // "#RRGGBB" into a Vec3, "#RRGGBBAA" into a Vec4, each byte / 255.
    bool getColor(const char* name, Vec3* out) const;
    bool getColor(const char* name, Vec4* out) const;

    // The variable's value here or in the nearest enclosing namespace that has it.
    const char* getVariable(const char* name, const char* defaultValue = nullptr) const;
    // Updates the variable where an enclosing namespace already has it (the
    // outermost one), else adds it here. Null value means empty text.
    void setVariable(const char* name, const char* value);

    // A deep copy that is a root, owned by the caller; its children link to their parents
    // in the copy. Variables are not copied.
    Properties* clone();

    static bool parseVec2(const char* str, Vec2* out);
    static bool parseVec3(const char* str, Vec3* out);
    static bool parseVec4(const char* str, Vec4* out);
    static bool parseAxisAngle(const char* str, Quaternion* out);
    static bool parseColor(const char* str, Vec3* out);
    static bool parseColor(const char* str, Vec4* out);

private:
    struct InheritancePass;

    Properties();
    // Reads a namespace from the shared data position on.
    Properties(Data* data, ssize_t* dataIdx, const std::string& name, const char* id, const char* parentID,
               Properties* parent);

    void readProperties();
    bool readLine(std::string* line);
    void skipWhiteSpace();
    int depth() const;

    // `depth`: this namespace's distance from the root.
    void resolveInheritance(InheritancePass* pass, int depth);
    void resolveChild(Properties* derived, int derivedDepth, int depth, InheritancePass* pass);
    void mergeWith(Properties* overlay);
    const Property* findProperty(const char* name) const;
    const char* resolveValue(const std::string& value, const char* defaultValue) const;

    ssize_t* _dataIdx = nullptr;
    Data* _data = nullptr;
    std::string _namespace;
    std::string _id;
    std::string _parentID;
    std::vector<Property> _properties;
    // Cursor positions: -1 before the first element, size() past the last.
    ssize_t _propertiesItr = -1;
    std::vector<Properties*> _namespaces;
    ssize_t _namespacesItr = -1;
    std::vector<Property>* _variables = nullptr;
    Properties* _parent = nullptr;
};

} // namespace tessera
