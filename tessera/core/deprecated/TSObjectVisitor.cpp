/*
 * Supplies the default visiting behaviour, in which every typed visit and visitOther pass their
 * object to visitObject, whose body is empty. The value and container headers are included because
 * converting their pointers to Ref needs the complete class definitions.
 */
#include "tessera/core/deprecated/TSObjectVisitor.h"

#include "tessera/core/deprecated/TSArray.h"
#include "tessera/core/deprecated/TSBool.h"
#include "tessera/core/deprecated/TSDictionary.h"
#include "tessera/core/deprecated/TSDouble.h"
#include "tessera/core/deprecated/TSInteger.h"
#include "tessera/core/deprecated/TSString.h"

namespace tessera {

void ObjectVisitor::visitObject(const Ref*) {}
void ObjectVisitor::visit(const __Bool* object) { visitObject(object); }
void ObjectVisitor::visit(const __Integer* object) { visitObject(object); }
void ObjectVisitor::visitOther(const Ref* object) { visitObject(object); }
void ObjectVisitor::visit(const __Double* object) { visitObject(object); }
void ObjectVisitor::visit(const __String* object) { visitObject(object); }
// Passes on the container itself and does not walk its elements.
void ObjectVisitor::visit(const __Array* object) { visitObject(object); }
void ObjectVisitor::visit(const __Dictionary* object) { visitObject(object); }

} // namespace tessera
