package de.zorvo.zorvovm.platform;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Objects;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.function.BiConsumer;

/**
 * The serial ports. The library hands each port's transmit bytes to {@link #flushTxBuffer}; bytes
 * for the library go in through {@link #receive}, one interrupt call per chunk.
 *
 * <p>A serial port with a TCP port in the host's settings ({@link HostSettings#getUartTcpPort})
 * also listens on the loopback address there, as a shared line: up to {@value #PEER_LIMIT} peer
 * programs at a time each hear the port's transmit bytes and what the other peers send, and the
 * bytes each peer sends are received by the port. Bytes of two peers that send at the same moment
 * may interleave, as on a real line. A peer beyond them is turned away: it is sent
 * {@link #fullNotice} and the connection closes, and the host says so once until a place is free.
 */
public class Uart extends PlatformComponent {
    /** Transmit bytes kept per port for {@link #takeSent}. */
    public static final int SENT_LIMIT = 1 << 20;
    private static final int PEER_QUEUE = 1024;
    /** Peers a serial port's TCP port takes at a time. */
    public static final int PEER_LIMIT = 8;
    /**
     * The line a peer beyond {@link #PEER_LIMIT} is sent before its connection closes, which the
     * peers of tools/ read (serialport.py): no packet of the device bus (no sync byte) nor a frame
     * of the remote procedure server (no 0x00).
     */
    public static String fullNotice(int port) {
        return "Serial port " + port + " takes no more peers: it takes " + PEER_LIMIT + " at a time.\n";
    }

    /** The first and the longest pause after an accept that failed. */
    private static final long ACCEPT_PAUSE_MILLIS = 50;
    private static final long ACCEPT_PAUSE_LIMIT_MILLIS = 1000;
    /**
     * Serial ports the library can name: the ports of the start, and ports it sets up later (the
     * remote procedure server's own, {@link #listen}).
     */
    public static final int PORT_LIMIT = HostSettings.MAX_UART + 1;

    private final int[] baudRates;
    private final int[] transmitBufferSpace;
    private final ByteArrayOutputStream[] sent;
    private final List<BiConsumer<Integer, byte[]>> transmitListeners = new CopyOnWriteArrayList<>();
    private final Line[] lines;
    /** Guarded by {@code lines}. */
    private final String[] listenFailures;

    public Uart(int[] baudRates, int[] transmitBufferSpace) {
        super(baudRates, transmitBufferSpace);
        this.baudRates = baudRates.clone();
        this.transmitBufferSpace = transmitBufferSpace.clone();
        sent = new ByteArrayOutputStream[PORT_LIMIT];
        lines = new Line[PORT_LIMIT];
        listenFailures = new String[PORT_LIMIT];
        for (int port = 0; port < sent.length; port++) {
            sent[port] = new ByteArrayOutputStream();
        }
    }

    /** The ports of the start (0 .. count - 1). */
    public int getPortCount() {
        return baudRates.length;
    }

    public int getBaudRate(int port) {
        return baudRates[startPort(port)];
    }

    /** The free space of the port's transmit ring buffer when it was set up. */
    public int getTransmitBufferSpace(int port) {
        return transmitBufferSpace[startPort(port)];
    }

    /** The library's transmit bytes of one port. */
    public void flushTxBuffer(int port, byte[] data, int offset, int length) {
        checkedPort(port);
        Objects.checkFromIndexSize(offset, length, data.length);
        byte[] bytes = Arrays.copyOfRange(data, offset, offset + length);
        synchronized (sent[port]) {
            if (sent[port].size() + bytes.length > SENT_LIMIT) {
                sent[port].reset();
            }
            sent[port].write(bytes, 0, bytes.length);
        }
        Line line;
        synchronized (lines) {
            line = lines[port];
        }
        if (line != null && bytes.length > 0) {
            line.send(bytes, null);
        }
        for (BiConsumer<Integer, byte[]> listener : transmitListeners) {
            listener.accept(port, bytes);
        }
        changed();
    }

    /** The transmit bytes of a port since the last call. */
    public byte[] takeSent(int port) {
        synchronized (sent[checkedPort(port)]) {
            byte[] bytes = sent[port].toByteArray();
            sent[port].reset();
            return bytes;
        }
    }

    /** Runs for every flush with the port and its bytes, on the library's thread. */
    public void addTransmitListener(BiConsumer<Integer, byte[]> listener) {
        transmitListeners.add(listener);
    }

    /** Hands bytes to the library as received on a port, through the host's interrupt gate. */
    public void receive(int port, byte[] bytes) {
        checkedPort(port);
        byte[] copy = bytes.clone();
        Runnable call = () -> {
            for (byte value : copy) {
                nativeDidReceive(port, value);
            }
        };
        PlatformHost current = host();
        if (current != null) {
            current.interrupt(call);
        } else {
            call.run();
        }
    }

    private native void nativeDidReceive(int port, byte value);

    // A peer's burst reaches the port in slices of this many bytes, each taken by the library
    // before the next: a serial line brings its bytes at its pace, so the port's receive buffer
    // (144 bytes on the device bus) never has to hold a whole burst of a TCP peer.
    private static final int RECEIVE_SLICE = 64;
    // The longest wait for the library to take a slice: a kernel that does not idle (busy, or
    // not started) gets the rest after it, as before.
    private static final long SLICE_WAIT_NANOS = 1_000_000_000L;

    /** Hands a peer's bytes to the library a slice at a time (see {@link #RECEIVE_SLICE}). */
    void receiveInSlices(int port, byte[] bytes) {
        for (int at = 0; at < bytes.length; at += RECEIVE_SLICE) {
            receive(port, Arrays.copyOfRange(bytes, at, Math.min(bytes.length, at + RECEIVE_SLICE)));
            if (at + RECEIVE_SLICE < bytes.length) {
                awaitTaken();
            }
        }
    }

    /** Waits until the kernel idles again: it took what the last interrupt call brought. */
    private void awaitTaken() {
        PlatformHost current = host();
        long seen = current != null ? current.getIdleCount() : -1;
        if (seen < 0) {
            return;
        }
        long deadline = System.nanoTime() + SLICE_WAIT_NANOS;
        while (current.getIdleCount() == seen && System.nanoTime() - deadline < 0) {
            java.util.concurrent.locks.LockSupport.parkNanos(200_000L);
        }
    }

    /** The TCP port a serial port listens on, or 0. */
    public int getTcpPort(int port) {
        synchronized (lines) {
            Line line = lines[checkedPort(port)];
            return line != null ? line.server.getLocalPort() : 0;
        }
    }

    /**
     * Why a serial port that was to listen on TCP does not, or null: the host ends on it, since
     * the peers the user meant to reach it could not.
     */
    public String getListenFailure(int port) {
        synchronized (lines) {
            return listenFailures[checkedPort(port)];
        }
    }

    /** The peers connected to a serial port's TCP port. */
    public int getPeerCount(int port) {
        synchronized (lines) {
            Line line = lines[checkedPort(port)];
            return line != null ? line.connections.size() : 0;
        }
    }

    @Override
    protected void attached(PlatformHost host) {
        for (int port = 0; port < baudRates.length; port++) {
            listen(port);
        }
    }

    /**
     * Puts a serial port on its TCP port of the host's settings, if it has one and is not there
     * yet: the ports of the start when the host attaches them, a port set up later (the remote
     * procedure server's) once the library has it.
     */
    public void listen(int port) {
        PlatformHost current = host();
        int tcp = current != null ? current.getSettings().getUartTcpPort(checkedPort(port)) : -1;
        if (tcp < 0) {
            return;
        }
        synchronized (lines) {
            if (lines[port] != null) {
                return;
            }
            try {
                ServerSocket server = new ServerSocket(tcp, PEER_LIMIT, InetAddress.getLoopbackAddress());
                Line line = new Line(port, server);
                if (!started(line::start)) {
                    line.close();
                    listenFailures[port] = "no thread could be started for it";
                    return;
                }
                lines[port] = line;
                listenFailures[port] = null;
            } catch (java.net.BindException e) {
                listenFailures[port] = "TCP port " + tcp + " is in use by another program";
            } catch (IOException | IllegalArgumentException e) {
                listenFailures[port] = "cannot listen on TCP port " + tcp + ": " + FileReason.of(e);
            }
        }
    }

    /**
     * Waits until every peer was sent what the port transmitted so far, for at most the time
     * given: the library's fatal stop (a remote reset) ends the process right after its last
     * reply was handed over, which the peer must still hear.
     */
    public void drain(long timeoutMillis) {
        long end = System.nanoTime() + timeoutMillis * 1_000_000L;
        List<Connection> all = new ArrayList<>();
        synchronized (lines) {
            for (Line line : lines) {
                if (line != null) {
                    all.addAll(line.connections);
                }
            }
        }
        for (Connection connection : all) {
            while (connection.pending.get() > 0 && !connection.socket.isClosed() && System.nanoTime() - end < 0) {
                java.util.concurrent.locks.LockSupport.parkNanos(1_000_000L);
            }
        }
    }

    @Override
    public void close() {
        synchronized (lines) {
            for (Line line : lines) {
                if (line != null) {
                    line.close();
                }
            }
        }
    }

    /**
     * Starts a line's or a peer's threads; false when the system refused one: the host is told
     * (it says so and stops).
     */
    private boolean started(Runnable start) {
        try {
            start.run();
            return true;
        } catch (OutOfMemoryError e) {
            if (!Threading.refused(e)) {
                throw e;
            }
            PlatformHost current = host();
            if (current != null) {
                current.threadRefused();
            }
            return false;
        }
    }

    private int checkedPort(int port) {
        if (port < 0 || port >= PORT_LIMIT) {
            throw new IllegalArgumentException("no serial port " + port);
        }
        return port;
    }

    private int startPort(int port) {
        if (port < 0 || port >= baudRates.length) {
            throw new IllegalArgumentException("no serial port " + port + " at the start");
        }
        return port;
    }

    /**
     * The TCP side of one serial port, a shared line: every connected peer hears the port's
     * transmit bytes and what the other peers send, and what a peer sends is received by the port.
     */
    private final class Line {
        final int port;
        final ServerSocket server;
        final List<Connection> connections = new CopyOnWriteArrayList<>();
        /** A peer was turned away and the host said so; cleared when a place is free again. */
        final java.util.concurrent.atomic.AtomicBoolean fullTold = new java.util.concurrent.atomic.AtomicBoolean();

        Line(int port, ServerSocket server) {
            this.port = port;
            this.server = server;
        }

        void start() {
            daemon("zvm-uart" + port + "-accept", this::acceptLoop).start();
        }

        /** To every peer but the one the bytes came from (null: from the port). */
        void send(byte[] bytes, Connection from) {
            for (Connection connection : connections) {
                if (connection != from) {
                    connection.offer(bytes);
                }
            }
        }

        void close() {
            try {
                server.close();
            } catch (IOException e) {
                // Closing anyway.
            }
            for (Connection connection : connections) {
                connection.close();
            }
        }

        /**
         * Takes the peers on. An accept that fails while the server is open (the process or the
         * system out of file descriptors: the peer stays queued and the next accept fails alike)
         * is tried again after a pause that grows to a second, and said once until one succeeds.
         */
        /**
         * A peer beyond the limit: told why in a line before its connection closes. The host says
         * it once, not for each peer a program that keeps trying sends, until a place is free.
         */
        private void turnAway(Socket accepted) {
            if (!fullTold.getAndSet(true)) {
                // The host's line quotes what each peer turned away is told: it is said once, not once a peer.
                System.out.println("Serial port " + port + " turned a peer away: it takes " + PEER_LIMIT
                        + " peers at a time; until one of them leaves, each further one is told \""
                        + fullNotice(port).strip() + "\" and its connection is closed.");
            }
            try (accepted) {
                // The line fits the socket's buffer at once: a peer that reads nothing holds nobody.
                byte[] notice = fullNotice(port).getBytes(java.nio.charset.StandardCharsets.US_ASCII);
                accepted.getOutputStream().write(notice);
                accepted.shutdownOutput();
            } catch (IOException e) {
                // The peer went away already.
            }
        }

        private void acceptLoop() {
            long pause = 0;
            while (!server.isClosed()) {
                Socket accepted;
                try {
                    accepted = server.accept();
                } catch (IOException e) {
                    if (server.isClosed()) {
                        break;
                    }
                    if (pause == 0) {
                        System.out.println("Serial port " + port + ": a peer cannot be taken on (" + FileReason.of(e)
                                + "); the port tries again each second.");
                    }
                    pause = Math.min(ACCEPT_PAUSE_LIMIT_MILLIS, Math.max(ACCEPT_PAUSE_MILLIS, pause * 2));
                    try {
                        Thread.sleep(pause);
                    } catch (InterruptedException stopped) {
                        break;
                    }
                    continue;
                }
                pause = 0;
                if (connections.size() >= PEER_LIMIT) {
                    turnAway(accepted);
                    continue;
                }
                Connection connection = new Connection(this, accepted);
                connections.add(connection);
                if (!started(connection::start)) {
                    // The peer is not taken on.
                    connection.close();
                }
            }
        }
    }

    /** One peer on a line: a thread that reads from it and one that writes to it. */
    private final class Connection {
        final Line line;
        final Socket socket;
        final BlockingQueue<byte[]> outgoing = new ArrayBlockingQueue<>(PEER_QUEUE);
        /** Chunks queued and not yet written to the peer. */
        final java.util.concurrent.atomic.AtomicInteger pending = new java.util.concurrent.atomic.AtomicInteger();
        Thread sender;

        Connection(Line line, Socket socket) {
            this.line = line;
            this.socket = socket;
        }

        void start() {
            sender = daemon("zvm-uart" + line.port + "-send", this::sendLoop);
            sender.start();
            daemon("zvm-uart" + line.port + "-receive", this::receiveLoop).start();
        }

        /** Dropped when the peer does not keep up, as a line would lose them. */
        void offer(byte[] bytes) {
            pending.incrementAndGet();
            if (!outgoing.offer(bytes)) {
                pending.decrementAndGet();
            }
        }

        void close() {
            if (line.connections.remove(this)) {
                line.fullTold.set(false);
            }
            try {
                socket.close();
            } catch (IOException e) {
                // Closing anyway.
            }
            if (sender != null) {
                sender.interrupt();
            }
        }

        private void receiveLoop() {
            byte[] buffer = new byte[256];
            try (InputStream in = socket.getInputStream()) {
                for (int count; (count = in.read(buffer)) >= 0; ) {
                    if (count > 0) {
                        byte[] bytes = Arrays.copyOf(buffer, count);
                        // The other peers hear it before the port can answer.
                        line.send(bytes, this);
                        receiveInSlices(line.port, bytes);
                    }
                }
            } catch (IOException e) {
                // The peer went away.
            }
            close();
        }

        private void sendLoop() {
            try {
                OutputStream out = socket.getOutputStream();
                while (!socket.isClosed()) {
                    byte[] bytes = outgoing.take();
                    try {
                        out.write(bytes);
                        out.flush();
                    } finally {
                        pending.decrementAndGet();
                    }
                }
            } catch (InterruptedException e) {
                // Closed.
            } catch (IOException e) {
                close();
            }
        }
    }

    private static Thread daemon(String name, Runnable body) {
        Thread thread = new Thread(body, name);
        thread.setDaemon(true);
        return thread;
    }
}
