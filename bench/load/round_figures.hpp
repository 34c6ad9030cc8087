// The figures of a finished round from what its parts gathered, and whether the machine held it.
#pragma once

#include "chat_crowd.hpp"
#include "load_run.hpp"
#include "relay_listener.hpp"
#include "round_phases.hpp"
#include "round_players.hpp"
#include "round_servers.hpp"

namespace quendrith::load {

// Fills in the figures of `r` (whose sign-in counts and first failure are in already).
void gather_figures(const Config& config, const RoundPhases& phases, RoundPlayers& players,
                    const Interest& interest, const Delivery& delivery, const ChatFigures* chat,
                    RoundResult& r);

// Sets `holds` and, if it does not, `limit`.
void judge(const Config& config, RoundResult& r);

}  // namespace quendrith::load
