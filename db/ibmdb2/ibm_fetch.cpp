// The describe, bind and fetch commands of both host paths over the
// context's cursor slot, and the driver-wide areas the bound variables
// point into.
#include "db/ibmdb2/ibm_fetch.h"

IbmFetchAreas& ibm_fetch_areas() {
    static IbmFetchAreas areas;
    return areas;
}
