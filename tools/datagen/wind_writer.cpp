// Writer of the wind text.
#include "tools/datagen/wind_writer.h"

#include <sstream>

namespace datagen {

std::string wind_text(const WindTextIn& in)
{
    std::ostringstream out;
    if (in.scale) out << "scale " << *in.scale << "\n";
    if (in.cycle) out << "cycle " << *in.cycle << "\n";
    if (in.rot) out << "rot " << in.rot->first << " " << in.rot->second << "\n";
    if (in.bias) out << "bias " << *in.bias << "\n";
    for (const WindTermIn& t : in.terms) out << "spc " << t.index << " " << t.cos << " " << t.sin << "\n";
    return out.str();
}

WindTextIn sample_wind()
{
    WindTextIn in;
    in.scale = 0.02f;
    in.cycle = 0.05f;
    in.rot = {30.0f, 5.0f};
    in.bias = 0.5f;
    in.terms = {{0, 0.3f, 0.1f}, {1, 0.1f, 0.2f}, {4, 0.05f, 0.0f}};
    return in;
}

}  // namespace datagen
