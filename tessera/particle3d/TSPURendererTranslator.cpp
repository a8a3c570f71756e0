#include "tessera/particle3d/TSPURendererTranslator.h"

namespace tessera {

void PURendererTranslator::translate(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {}

} // namespace tessera
