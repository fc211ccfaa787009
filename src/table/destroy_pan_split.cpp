// The catcher that removes what falls onto it.
#include "table/destroy_pan_split.h"

using namespace platform;

void DestroyPanSplit::onCollisionEnter2D(Collider2D& other) {
    if (other.gameObject() && other.gameObject() != gameObject()) destroy(other.gameObject());
}
