#pragma once

namespace tessera {

class Ref;
class __Bool;
class __Integer;
class __Double;
class __String;
class __Array;
class __Dictionary;

// Called by the older value classes' acceptVisitor with the object's own class. The
// engine builds no visitor; every visit falls back to visitObject unless overridden.
class ObjectVisitor {
public:
    virtual ~ObjectVisitor() {}
    virtual void visitObject(const Ref* object);
    virtual void visit(const __Bool* object);
    virtual void visit(const __Integer* object);
    // Kept for a boxed kind that this engine does not build.
    virtual void visitOther(const Ref* object);
    virtual void visit(const __Double* object);
    virtual void visit(const __String* object);
    virtual void visit(const __Array* object);
    virtual void visit(const __Dictionary* object);
};

} // namespace tessera
