// The interface that test/host/host.cpp registers after the standard
// add-ons, written by hand from its Register* and SetEngineProperty calls.
#pragma engine asEP_ALLOW_UNSAFE_REFERENCES true

namespace game {
  enum Team { Red, Blue }

  typedef double real;

  // A point on the map.
  [value, pod] class Vec2 {
    Vec2();
    Vec2(float x, float y);
    Vec2(const Vec2 &in other);
    float x;
    float y;
    Vec2 opAdd(const Vec2 &in other) const;
    Vec2 opMul(float by) const;
    bool opEquals(const Vec2 &in other) const;
    Vec2 &opAddAssign(const Vec2 &in other);
  }

  class Entity {
    Entity();
    string get_name() const property;
    void set_name(const string &in value) property;
    float get_health() const property;
    void moveTo(const Vec2 &in to);
    Vec2 pos;
    Team team;
  }

  funcdef void Callback(Entity@ who);

  interface Controller {
    void think(Entity@ self, float dt);
  }

  Entity@ spawn(const string &in kind, const Vec2 &in at = Vec2());
  void every(float seconds, Callback@ callback);
  void log(const string &in text, Team team = Red);
  const int MAX_PLAYERS;
  float gravity;
}

const string level;
