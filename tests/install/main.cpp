/*
 * Exits with 0 when a default-constructed Data is null, otherwise 1.
 */
#include "tessera/tessera.h"

int main() {
    tessera::Data data;
    return data.isNull() ? 0 : 1;
}
