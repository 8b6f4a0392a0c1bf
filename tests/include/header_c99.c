/* The public header must compile alone as C99. */
#include "tarvoif.h"

size_t tarvo_c99_context_size(void) {
    return sizeof(SD_API_CONTEXT_NEW);
}
size_t tarvo_c99_node_size(void) {
    return sizeof(CertSetNode);
}
