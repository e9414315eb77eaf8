#include "DataSet.h"

namespace quor::datagen {

bool GenerateScenes(const std::string&, std::string*) {
    return true;
}

}  // namespace quor::datagen
