// A scene text (".a3da") built element by element: points, charas and events with constant
// curves, for the tests of events and of the scene display.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Collects a scene text as "key=value" lines and numbers each point, chara and event as it is
// added, so calls can be chained in the order the scene should list them. The list lengths are
// known only at the end, so text() puts the header in front of the collected lines and the counts
// behind them. Positions, the turn about y, scales and visibility all go through one helper that
// writes constant curves.
class A3daText {
public:
    explicit A3daText(float size = 100.0f) { add("play_control.size", num(size)); }

    A3daText& point(const std::string& name, float x, float y, float z, float rot_y = 0.0f, const float* scale = nullptr)
    {
        const std::string k = "point." + std::to_string(points_++);
        add(k + ".name", name);
        transform(k, x, y, z, rot_y, scale);
        return *this;
    }
    A3daText& chara(const std::string& name, float x, float y, float z, float rot_y = 0.0f)
    {
        const std::string k = "chara." + std::to_string(charas_++);
        add(k + ".name", name);
        transform(k, x, y, z, rot_y, nullptr);
        return *this;
    }
    A3daText& event(int type, const std::string& name, float begin, float end, const std::string& param1,
                    const std::string& ref = "")
    {
        // The counter is raised after use: the first event gets "event.0", and the counter then
        // holds 1, the length that text() writes.
        const std::string k = "event." + std::to_string(events_++);
        add(k + ".type", std::to_string(type));
        add(k + ".name", name);
        add(k + ".begin", num(begin));
        add(k + ".end", num(end));
        add(k + ".param1", param1);
        if (!ref.empty()) add(k + ".ref", ref);
        return *this;
    }
    // Any other key, as it stands.
    A3daText& line(const std::string& key, const std::string& value)
    {
        // No counter moves here, so a list written this way needs its own length line, such as
        // "object.length".
        add(key, value);
        return *this;
    }
    std::string text() const
    {
        // Nothing stored changes, so text() can be called again after more elements are added. A
        // list without elements gets no length line.
        std::string out = "#A3DA__________\n" + body_;
        if (points_) out += "point.length=" + std::to_string(points_) + "\n";
        if (charas_) out += "chara.length=" + std::to_string(charas_) + "\n";
        if (events_) out += "event.length=" + std::to_string(events_) + "\n";
        return out;
    }

private:
    static std::string num(float v)
    {
        // "%g" keeps six significant digits and drops trailing zeros: 100.0f becomes "100".
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
    void add(const std::string& key, const std::string& value) { body_ += key + "=" + value + "\n"; }
    void constant(const std::string& key, float v)
    {
        add(key + ".type", "1");
        add(key + ".value", num(v));
    }
    void transform(const std::string& k, float x, float y, float z, float rot_y, const float* scale)
    {
        constant(k + ".trans.x", x);
        constant(k + ".trans.y", y);
        constant(k + ".trans.z", z);
        constant(k + ".rot.y", rot_y);
        constant(k + ".scale.x", scale ? scale[0] : 1.0f);
        constant(k + ".scale.y", scale ? scale[1] : 1.0f);
        constant(k + ".scale.z", scale ? scale[2] : 1.0f);
        // A constant 1 is above the 0.999 from which a transform counts as visible.
        constant(k + ".visibility", 1.0f);
    }

    std::string body_;
    int points_ = 0, charas_ = 0, events_ = 0;
};
