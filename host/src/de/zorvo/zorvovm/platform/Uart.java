package de.zorvo.zorvovm.platform;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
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
 * <p>With a TCP port base in the host's settings, port n also listens on the loopback address at
 * base + n: the bytes a peer program sends there are received by the port, and the port's
 * transmit bytes are sent to it (one peer per port, a new connection replaces the old one).
 */
public class Uart extends PlatformComponent {
    /** Transmit bytes kept per port for {@link #takeSent}. */
    public static final int SENT_LIMIT = 1 << 20;
    private static final int PEER_QUEUE = 1024;

    private final int[] baudRates;
    private final int[] transmitBufferSpace;
    private final ByteArrayOutputStream[] sent;
    private final List<BiConsumer<Integer, byte[]>> transmitListeners = new CopyOnWriteArrayList<>();
    private final Peer[] peers;

    public Uart(int[] baudRates, int[] transmitBufferSpace) {
        super(baudRates, transmitBufferSpace);
        this.baudRates = baudRates.clone();
        this.transmitBufferSpace = transmitBufferSpace.clone();
        sent = new ByteArrayOutputStream[baudRates.length];
        peers = new Peer[baudRates.length];
        for (int port = 0; port < sent.length; port++) {
            sent[port] = new ByteArrayOutputStream();
        }
    }

    public int getPortCount() {
        return baudRates.length;
    }

    public int getBaudRate(int port) {
        return baudRates[checkedPort(port)];
    }

    /** The free space of the port's transmit ring buffer when it was set up. */
    public int getTransmitBufferSpace(int port) {
        return transmitBufferSpace[checkedPort(port)];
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
        Peer peer;
        synchronized (peers) {
            peer = peers[port];
        }
        if (peer != null && bytes.length > 0) {
            peer.send(bytes);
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

    /** The TCP port a serial port listens on, or 0. */
    public int getTcpPort(int port) {
        synchronized (peers) {
            Peer peer = peers[checkedPort(port)];
            return peer != null ? peer.server.getLocalPort() : 0;
        }
    }

    @Override
    protected void attached(PlatformHost host) {
        int base = host.getSettings().getUartPortBase();
        if (base <= 0) {
            return;
        }
        for (int port = 0; port < peers.length; port++) {
            try {
                ServerSocket server = new ServerSocket(base + port, 1, InetAddress.getLoopbackAddress());
                Peer peer = new Peer(port, server);
                synchronized (peers) {
                    peers[port] = peer;
                }
                peer.start();
            } catch (IOException e) {
                System.err.println("Serial port " + port + ": cannot listen on TCP port " + (base + port) + ": "
                        + e.getMessage());
            }
        }
    }

    @Override
    public void close() {
        synchronized (peers) {
            for (Peer peer : peers) {
                if (peer != null) {
                    peer.close();
                }
            }
        }
    }

    private int checkedPort(int port) {
        if (port < 0 || port >= baudRates.length) {
            throw new IllegalArgumentException("no serial port " + port);
        }
        return port;
    }

    /** The TCP side of one serial port: accepts a peer, reads from it, writes to it. */
    private final class Peer {
        final int port;
        final ServerSocket server;
        final BlockingQueue<byte[]> outgoing = new ArrayBlockingQueue<>(PEER_QUEUE);
        volatile Socket socket;

        Peer(int port, ServerSocket server) {
            this.port = port;
            this.server = server;
        }

        void start() {
            daemon("zvm-uart" + port + "-accept", this::acceptLoop).start();
            daemon("zvm-uart" + port + "-send", this::sendLoop).start();
        }

        /** Queued for the peer; dropped when no peer is connected or it does not keep up. */
        void send(byte[] bytes) {
            if (socket != null) {
                outgoing.offer(bytes);
            }
        }

        void close() {
            try {
                server.close();
                Socket current = socket;
                if (current != null) {
                    current.close();
                }
            } catch (IOException e) {
                // Closing anyway.
            }
        }

        private void acceptLoop() {
            while (!server.isClosed()) {
                try {
                    Socket accepted = server.accept();
                    Socket previous = socket;
                    socket = accepted;
                    outgoing.clear();
                    if (previous != null) {
                        previous.close();
                    }
                    daemon("zvm-uart" + port + "-receive", () -> receiveLoop(accepted)).start();
                } catch (IOException e) {
                    // The server was closed, or one connection failed.
                }
            }
        }

        private void receiveLoop(Socket connection) {
            byte[] buffer = new byte[256];
            try (InputStream in = connection.getInputStream()) {
                for (int count; (count = in.read(buffer)) >= 0; ) {
                    if (count > 0) {
                        receive(port, Arrays.copyOf(buffer, count));
                    }
                }
            } catch (IOException e) {
                // The peer went away.
            }
        }

        private void sendLoop() {
            while (!server.isClosed()) {
                try {
                    byte[] bytes = outgoing.take();
                    Socket current = socket;
                    if (current != null) {
                        OutputStream out = current.getOutputStream();
                        out.write(bytes);
                        out.flush();
                    }
                } catch (InterruptedException e) {
                    return;
                } catch (IOException e) {
                    // The peer went away; the next one gets what comes next.
                }
            }
        }
    }

    private static Thread daemon(String name, Runnable body) {
        Thread thread = new Thread(body, name);
        thread.setDaemon(true);
        return thread;
    }
}
