// Pickups heal the player who touches them.
namespace game {

enum Kind { Small = 10, Large = 0x32 }
funcdef int Combine(int, int);

[pickup "health"]
class Health {
  private int amount;
  Health(Kind kind) { amount = int(kind); }

  int heal(int hp) const {
    return hp + amount * 2;
  }
}

}

void main() {
  array<game::Health@> pickups = { game::Health(game::Large) };
  game::Combine@ total = function(a, b) { return a + b; };
  string text = """Heals "everyone"
in reach""";
  print(text + " " + total(pickups.length(), 1.5f > 1 ? 1 : 0) + '\n');
}
