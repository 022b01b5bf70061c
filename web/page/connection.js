'use strict';
// The page's one channel to its session on the server: a reliable, ordered stream of actions
// that outlives a dropped WebSocket. Every action is numbered here and kept until a message of
// the server acknowledges it; after a resume the session's `resumed` says the last one it took,
// and the rest are sent again, in order.
//
//   const conn = new Connection(program, { onMessage(msg), onStatus(state, text) });
//   conn.send(msg)   numbers the action (msg.seq) and returns its number
//   conn.restart()   a fresh session on purpose: the old one is ended, its token dropped
//   conn.close()     ends the page's side for good
//
// onMessage has every message about the window (form, update, box); after a resume a whole
// `form` comes again, then the open boxes. onStatus has the state of the channel with the text
// to show the user: 'connecting', 'open', 'lost' (reconnecting; actions are held meanwhile) or
// 'ended' (the session is over).
class Connection {
  // The message field that names a message's type.
  static TYPE = 'type';
  // Waits between attempts to reconnect, in ms; the last repeats. Each is spread by a fifth
  // either way, so that a classroom's pages do not come back all in the same instant.
  static BACKOFF = [500, 1000, 2000, 4000];
  // Close codes after which a resume would only meet the same refusal.
  static FINAL = new Set([1002, 1003, 1007, 1008, 1009, 1010]);

  constructor(program, { onMessage, onStatus }) {
    this.program = program;
    this.onMessage = onMessage;
    this.onStatus = onStatus;
    this.key = 'ejercicios:' + program;
    this.seq = 0;
    this.held = []; // actions sent and not yet acknowledged, in order
    this.token = null;
    this.grace = 0; // seconds the server keeps a session without its page
    this.ended = false;
    this.socket = null;
    this.state = null;
    this.answered = false; // whether the socket has had its first message
    this.resumedAck = null; // the ack of a resume, for the form that follows it
    this.attempt = 0; // attempts to reconnect since the socket was lost
    this.lostAt = 0;
    this.timer = 0;
    this.restore();
    // A reload or Back keeps what the session has not taken yet; the token is already stored.
    window.addEventListener('pagehide', () => this.store());
    window.addEventListener('online', () => {
      if (this.state === 'lost' && !this.socket) this.retryNow();
    });
    this.connect();
  }

  send(message) {
    if (this.ended) return 0;
    message.seq = ++this.seq;
    this.held.push(message);
    if (this.state === 'open') this.socket.send(JSON.stringify(message));
    return message.seq;
  }

  restart() {
    if (this.socket) {
      if (this.state === 'open') this.socket.send(JSON.stringify({ [Connection.TYPE]: 'quit' }));
      this.detach();
    }
    clearTimeout(this.timer);
    this.forget();
    this.held = [];
    this.resumedAck = null;
    this.ended = false;
    this.connect();
  }

  close() {
    this.ended = true;
    clearTimeout(this.timer);
    if (this.socket) this.detach();
  }

  // Opens a socket: a resume where a token is held, a fresh session otherwise.
  connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    let url = scheme + location.host + '/ws/' + encodeURIComponent(this.program);
    if (this.token) url += '?resume=' + encodeURIComponent(this.token);
    const socket = new WebSocket(url);
    this.socket = socket;
    this.answered = false;
    if (this.state !== 'lost') this.status('connecting', '');
    socket.addEventListener('message', (event) => {
      if (this.socket === socket) this.received(JSON.parse(event.data));
    });
    socket.addEventListener('close', (event) => {
      if (this.socket === socket) this.closed(event.code);
    });
  }

  detach() {
    const socket = this.socket;
    this.socket = null;
    socket.close();
  }

  received(message) {
    if (this.ended) return;
    const type = message[Connection.TYPE];
    const first = !this.answered;
    this.answered = true;
    if (typeof message.ack === 'number') this.acknowledged(message.ack);
    if (type === 'session') {
      const token = typeof message.token === 'string' ? message.token : null;
      this.grace = typeof message.grace === 'number' ? message.grace : 0;
      // The same token: a resume, answered next by `resumed`. Another: a fresh session, and
      // nothing held belongs to it.
      if (!token || token !== this.token) {
        this.token = token;
        this.held = [];
        this.store();
        this.status('open', '');
      }
      return;
    }
    if (type === 'resumed') {
      // Numbers go on from what the session has seen, across a reload too.
      if (this.seq < message.ack) this.seq = message.ack;
      const back = this.state === 'lost';
      this.attempt = 0;
      this.lostAt = 0;
      this.resumedAck = message.ack;
      this.status('open', back ? 'Conexión recuperada.' : '');
      for (const held of this.held) this.socket.send(JSON.stringify(held));
      return;
    }
    if (type === 'end') {
      this.finish(message.reason || '');
      return;
    }
    // A server that keeps no sessions past their socket starts with the form.
    if (first && this.state !== 'open') this.status('open', '');
    // The form after a resume stands at the last action the session took; the page may be past it.
    if (type === 'form' && this.resumedAck !== null) {
      message.ack = this.resumedAck;
      this.resumedAck = null;
    }
    this.onMessage(message);
  }

  acknowledged(ack) {
    let taken = 0;
    while (taken < this.held.length && this.held[taken].seq <= ack) taken++;
    if (taken) this.held.splice(0, taken);
  }

  closed(code) {
    this.socket = null;
    if (this.ended) return;
    if (code === 1009) {
      this.finish('La página envió un mensaje demasiado grande.');
      return;
    }
    // Without a token there is no session to go back to; after a refusal, no point in asking.
    if (!this.token || Connection.FINAL.has(code)) {
      this.finish(this.answered ? '' : 'No se pudo abrir la sesión: el servidor no responde.');
      return;
    }
    if (this.state !== 'lost') {
      this.lostAt = Date.now();
      this.attempt = 0;
      this.status('lost', 'Conexión perdida, reconectando…');
    }
    // Past the grace period the server has ended the session, reachable or not.
    if (Date.now() - this.lostAt > this.grace * 1000) {
      this.finish('La conexión no volvió a tiempo y la sesión terminó.');
      return;
    }
    const wait = Connection.BACKOFF[Math.min(this.attempt, Connection.BACKOFF.length - 1)];
    this.attempt++;
    this.timer = setTimeout(() => this.connect(), wait * (0.8 + 0.4 * Math.random()));
  }

  retryNow() {
    clearTimeout(this.timer);
    this.connect();
  }

  finish(reason) {
    if (this.ended) return;
    // Held while the socket was down or a resume was pending: never delivered.
    const untaken = this.held.length > 0 && this.state !== 'open';
    this.ended = true;
    clearTimeout(this.timer);
    this.forget();
    this.held = [];
    if (this.socket) this.detach();
    let text = reason;
    if (untaken) text += (text ? ' ' : '') + 'Lo que hizo sin conexión no se tomó.';
    this.status('ended', text);
  }

  status(state, text) {
    this.state = state;
    this.onStatus(state, text);
  }

  // The token lives in this tab's own storage only: another tab opens a session of its own.
  store() {
    if (!this.token) return;
    try {
      sessionStorage.setItem(this.key,
        JSON.stringify({ token: this.token, grace: this.grace, seq: this.seq, held: this.held }));
    } catch {
      // Too much held for the storage: the token alone still resumes the session.
      try {
        sessionStorage.setItem(this.key, JSON.stringify({ token: this.token, grace: this.grace, seq: this.seq, held: [] }));
      } catch {
        // No storage at all: a reload starts afresh.
      }
    }
  }

  restore() {
    try {
      const saved = JSON.parse(sessionStorage.getItem(this.key) || 'null');
      if (!saved || typeof saved.token !== 'string') return;
      this.token = saved.token;
      this.grace = Number(saved.grace) || 0;
      this.seq = Number(saved.seq) || 0;
      this.held = Array.isArray(saved.held) ? saved.held : [];
    } catch {
      this.forget();
    }
  }

  forget() {
    this.token = null;
    try {
      sessionStorage.removeItem(this.key);
    } catch {
      // Nothing stored.
    }
  }
}
