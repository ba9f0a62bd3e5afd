// The simulator's hostile guest (--garbage): joins as a machine with no pads, stays in the game with
// keep-alives and the empty pad messages that say how far a machine without a slot has played (as if it
// played every frame the moment it came), and sends every kind of message a checking host must drop: random
// bytes, cut-short and overlong messages, unknown types and protocols, messages only a host sends, pads for
// slots of others and frames far outside the window, hashes of frames never compared, a second hello. It
// makes its keys with the host like any guest (a machine without them is not heard at all), so what it
// sends reaches the game's own checks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "engine/network/NetHost.h"
#include "net/NetMessage.h"
#include "net/SecureChannel.h"
#include "tools/sim/NetRun.h"
#include "tools/sim/SimOptions.h"

namespace {

using Clock = std::chrono::steady_clock;
using cocos2d::network::NetEvent;
using cocos2d::network::NetHost;

std::vector<std::vector<uint8_t>> hostileMessages(std::mt19937& random, uint32_t frame) {
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> noise(random() % 200);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    out.push_back(noise);
    out.push_back({});
    out.push_back({'G', 'H', kNetProtocol, 200});
    out.push_back({'G', 'H', 99, static_cast<uint8_t>(NetType::Input), 0, 0, 0, 0, 0});

    NetMessage input;
    input.type = NetType::Input;
    input.frame = frame + 1;
    input.padSlots = {0};
    NetPad pad;
    pad.connected = true;
    pad.pad.wButtons = XINPUT_GAMEPAD_START;
    input.pads = {pad};
    out.push_back(encodeNetMessage(input));  // slot 0 is not this machine's
    std::vector<uint8_t> cut = encodeNetMessage(input);
    cut.resize(cut.size() - 3);
    out.push_back(cut);
    std::vector<uint8_t> longer = encodeNetMessage(input);
    longer.push_back(0);
    out.push_back(longer);
    input.frame = 0xfffffff0u;
    out.push_back(encodeNetMessage(input));

    NetMessage hash;
    hash.type = NetType::Hash;
    hash.frame = 61;
    out.push_back(encodeNetMessage(hash));
    hash.frame = 600000;
    out.push_back(encodeNetMessage(hash));

    NetMessage start;
    start.type = NetType::Start;
    start.you = 1;
    start.machines = {"a", "b"};
    out.push_back(encodeNetMessage(start));
    NetMessage frameMessage;
    frameMessage.type = NetType::Frame;
    frameMessage.frame = frame;
    out.push_back(encodeNetMessage(frameMessage));
    NetMessage pads;
    pads.type = NetType::Pads;
    pads.padMask = 1;
    out.push_back(encodeNetMessage(pads));
    std::vector<uint8_t> badMask = encodeNetMessage(pads);
    badMask.back() = 0xff;
    out.push_back(badMask);
    NetMessage hello;
    hello.type = NetType::Hello;
    hello.version = "0.1.0";
    hello.name = "again";
    std::vector<uint8_t> control = encodeNetMessage(hello);
    control[6] = 0x1b;  // a control byte inside the version text
    out.push_back(control);
    out.push_back(encodeNetMessage(hello));
    return out;
}

}  // namespace

int runGarbageGuest(const SimOptions& options) {
    const NetSimOptions& net = options.net;
    std::string error;
    std::unique_ptr<NetHost> host(NetHost::client(net.play.address, net.play.port, &error));
    if (!host) {
        std::fprintf(stderr, "glimmerhull-sim: %s\n", error.c_str());
        return 1;
    }
    SecureChannel channel(host.get(), kNetProtocol, GLIMMERHULL_VERSION);
    host->setGuard(&channel);
    if (!channel.guest(net.play.password, &error)) {
        std::fprintf(stderr, "glimmerhull-sim: %s\n", error.c_str());
        return 1;
    }
    std::mt19937 random(12345);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(net.timeoutSeconds));
    NetEvent event;
    while (channel.state() == SecureChannel::State::Exchanging && Clock::now() < deadline) {
        channel.tick(Clock::now());
        host->poll(&event, 2);
    }
    if (channel.state() != SecureChannel::State::Ready || !host->beginConnect()) {
        std::fprintf(stderr, "glimmerhull-sim: cannot join: %s\n",
                     channel.failure().empty() ? "no answer" : channel.failure().c_str());
        return 1;
    }
    bool joined = false, running = false, hostDone = false;
    uint32_t frame = 0;
    bool gotFrames = false;
    uint64_t sent = 0;
    // An empty pad message for `frame`: what an honest machine with no slot sends as it plays, so that
    // the host goes on sending it frames.
    int inputDelay = 0;
    auto played = [&](uint32_t at) {
        NetMessage progress;
        progress.type = NetType::Input;
        progress.frame = at;
        progress.ack = gotFrames ? frame + 1 : 0;
        const std::vector<uint8_t> bytes = encodeNetMessage(progress);
        host->send(0, bytes.data(), bytes.size());
    };
    // The host's frames as they came (the latest few hundred): each message of frames is written against
    // the frame before its first.
    std::map<uint32_t, std::vector<NetPad>> kept;
    auto baseOf = [&](const NetMessage& header, std::vector<NetPad>* base) {
        const auto it = kept.find(header.frame - 1);
        if (it == kept.end()) return false;
        *base = it->second;
        return true;
    };
    auto lastBurst = Clock::now();
    while (Clock::now() < deadline && !hostDone) {
        while (host->poll(&event, 2)) {
            if (event.type == NetEvent::Type::Connected) {
                NetMessage hello;
                hello.type = NetType::Hello;
                hello.version = GLIMMERHULL_VERSION;
                hello.name = net.play.name.empty() ? "garbage" : net.play.name;
                const std::vector<uint8_t> bytes = encodeNetMessage(hello);
                host->send(0, bytes.data(), bytes.size());
                joined = true;
            } else if (event.type == NetEvent::Type::Disconnected) {
                hostDone = true;
            } else if (event.type == NetEvent::Type::Received) {
                NetMessage m;
                std::string why;
                if (!decodeNetMessage(event.data, event.size, &m, &why, baseOf)) continue;
                if (m.type == NetType::Start) {
                    running = true;
                    inputDelay = m.inputDelay;
                    for (int f = 0; f <= inputDelay; ++f)
                        played(static_cast<uint32_t>(f));
                }
                if (m.type == NetType::Frame) {
                    for (uint32_t f = 0; f < m.frames && m.slotCount > 0; ++f)
                        kept[m.frame + f].assign(m.pads.begin() + f * m.slotCount,
                                                 m.pads.begin() + (f + 1) * m.slotCount);
                    while (kept.size() > 300)
                        kept.erase(kept.begin());
                    frame = std::max(frame, m.frame + m.frames - 1u);
                    gotFrames = true;
                    played(frame + 1 + static_cast<uint32_t>(inputDelay));
                }
                if (m.type == NetType::Finished) {
                    NetMessage done;
                    done.type = NetType::Finished;
                    done.frame = m.frame;
                    const std::vector<uint8_t> bytes = encodeNetMessage(done);
                    host->send(0, bytes.data(), bytes.size());
                    host->disconnect(0);
                }
            }
        }
        if (!joined || Clock::now() - lastBurst < std::chrono::milliseconds(16)) continue;
        lastBurst = Clock::now();
        // Keep-alive first: the host must keep this machine in the game and go on checking.
        const std::vector<uint8_t> ping = encodeNetMessage(NetMessage{});
        host->send(0, ping.data(), ping.size());
        if (!running) continue;
        for (const std::vector<uint8_t>& bytes : hostileMessages(random, frame))
            if (host->send(0, bytes.data(), bytes.size())) ++sent;
    }
    host->flush();
    std::fprintf(stderr, "garbage: sent %llu hostile messages\n", static_cast<unsigned long long>(sent));
    return 0;
}
