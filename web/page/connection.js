'use strict';
// The page's one channel to its session on the server: a reliable, ordered stream of actions.
// Every action is numbered here and kept until a message of the server acknowledges it.
//
//   const conn = new Connection(program, { onMessage(msg), onStatus(state, text) });
//   conn.send(msg)   numbers the action (msg.seq) and returns its number
//   conn.close()     ends the page's side for good
//
// onMessage has every message about the window (form, update, box). onStatus has the state of
// the channel: 'connecting', 'open', or 'ended' with the reason to show the user.
class Connection {
  // The message field that names a message's type.
  static TYPE = 'type';

  constructor(program, { onMessage, onStatus }) {
    this.program = program;
    this.onMessage = onMessage;
    this.onStatus = onStatus;
    this.seq = 0;
    this.held = []; // actions sent and not yet acknowledged, in order
    this.ended = false;
    this.socket = null;
    this.connect();
  }

  send(message) {
    if (this.ended) return 0;
    message.seq = ++this.seq;
    this.held.push(message);
    if (this.socket && this.socket.readyState === WebSocket.OPEN) this.socket.send(JSON.stringify(message));
    return message.seq;
  }

  close() {
    this.ended = true;
    if (this.socket) this.socket.close();
  }

  connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    const socket = new WebSocket(scheme + location.host + '/ws/' + encodeURIComponent(this.program));
    this.socket = socket;
    this.onStatus('connecting', '');
    socket.addEventListener('open', () => {
      this.onStatus('open', '');
      for (const message of this.held) socket.send(JSON.stringify(message));
    });
    socket.addEventListener('message', (event) => this.received(JSON.parse(event.data)));
    socket.addEventListener('close', (event) =>
      this.finish(event.code === 1009 ? 'La página envió un mensaje demasiado grande.' : ''));
  }

  received(message) {
    if (this.ended) return;
    if (typeof message.ack === 'number') this.acknowledged(message.ack);
    if (message[Connection.TYPE] === 'end') {
      this.finish(message.reason);
      return;
    }
    this.onMessage(message);
  }

  acknowledged(ack) {
    let taken = 0;
    while (taken < this.held.length && this.held[taken].seq <= ack) taken++;
    if (taken) this.held.splice(0, taken);
  }

  finish(reason) {
    if (this.ended) return;
    this.ended = true;
    this.onStatus('ended', reason || '');
  }
}
