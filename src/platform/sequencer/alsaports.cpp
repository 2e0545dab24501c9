/*
 * Lists the ALSA sequencer ports that accept MIDI and sends messages to a chosen one. Listing uses
 * a short-lived client of its own, while AlsaMidiOut keeps its client, source port and byte
 * encoder from Open until Close. Send turns raw MIDI bytes into one sequencer event and delivers
 * it through the subscription that Open made.
 */
#include "platform/sequencer/alsaports.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>

#include "platform/sequencer/sequencer.h"

namespace tw {

namespace {

// ALSA prints its own errors to stderr; a machine without a sequencer is normal for us.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// The ALSA error handler is process-wide, so one installation serves the listing and every output.
void InstallQuietHandler() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&QuietAlsaErrors); });
}

constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

}  // namespace

// FluidSequencer takes an index into this list as its port number, so changing the filter or order
// changes which port a number selects.
std::vector<AlsaPort> ListAlsaOutputPorts(const std::string& sequencer) {
  InstallQuietHandler();
  std::vector<AlsaPort> ports;
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, sequencer.c_str(), SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) return ports;
  const int self = snd_seq_client_id(seq);
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // Queries return the next higher number, so -1 makes client 0 the first candidate; the port
  // query restarts likewise for each client.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      // Both bits are required: a port with only SND_SEQ_PORT_CAP_WRITE could not be subscribed
      // to.
      if ((caps & kWritable) != kWritable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
      ports.push_back({id, snd_seq_port_info_get_port(port), snd_seq_port_info_get_name(port)});
    }
  }
  snd_seq_close(seq);
  return ports;
}

int AlsaMidiOut::Open(const std::string& sequencer, const AlsaPort& destination) {
  Close();
  InstallQuietHandler();
  if (snd_seq_open(&seq_, sequencer.c_str(), SND_SEQ_OPEN_OUTPUT, 0) < 0) {
    seq_ = nullptr;
    return kSeqPortFailed;
  }
  snd_seq_set_client_name(seq_, "Tunewright");
  ownPort_ = snd_seq_create_simple_port(seq_, "Tunewright player", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  // A failed port creation carries its negative code on, so the check below handles all three
  // steps.
  int result = ownPort_ < 0 ? ownPort_ : snd_seq_connect_to(seq_, ownPort_, destination.client, destination.port);
  if (result >= 0) result = snd_midi_event_new(256, &encoder_);
  if (result < 0) {
    Close();
    return result == -EBUSY ? kSeqDeviceBusy : kSeqPortFailed;
  }
  destination_ = destination;
  return kSeqOk;
}

void AlsaMidiOut::Close() {
  if (!seq_) return;
  if (ownPort_ >= 0) snd_seq_disconnect_to(seq_, ownPort_, destination_.client, destination_.port);
  if (encoder_) snd_midi_event_free(encoder_);
  snd_seq_close(seq_);
  seq_ = nullptr;
  encoder_ = nullptr;
  ownPort_ = -1;
}

void AlsaMidiOut::Send(const uint8_t* message, size_t size) {
  if (!seq_ || size == 0) return;
  // Drops any partial message or running status left from the previous call.
  snd_midi_event_reset_encode(encoder_);
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  if (snd_midi_event_encode(encoder_, message, static_cast<long>(size), &ev) <= 0 ||
      ev.type == SND_SEQ_EVENT_NONE) {
    return;
  }
  snd_seq_ev_set_source(&ev, ownPort_);
  // Addresses the port's subscribers, bypassing queues, so the event leaves at once and needs no
  // drain.
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  snd_seq_event_output_direct(seq_, &ev);
}

void AlsaMidiOut::SilenceAll() {
  for (int channel = 0; channel < 16; ++channel) {
    // Control change for the channel: channel 9 gives 0xB9.
    const uint8_t status = static_cast<uint8_t>(0xB0 | channel);
    const uint8_t allNotesOff[3] = {status, 123, 0};
    const uint8_t sustainOff[3] = {status, 64, 0};
    Send(sustainOff, 3);
    Send(allNotesOff, 3);
  }
}

}  // namespace tw
