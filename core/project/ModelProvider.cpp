#include "core/project/ModelProvider.h"

namespace {
TModelListProvider* GProvider = nullptr;
}  // namespace

TModelListProvider* ModelListProvider() { return GProvider; }

void SetModelListProvider(TModelListProvider* Provider) { GProvider = Provider; }
