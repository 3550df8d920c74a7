package de.zorvo.zorvovm.platform;

/**
 * The host's interrupt mask. Interrupt calls (timer ticks, received bytes) run on host threads
 * beside the running kernel thread, one at a time and only while the library has not masked
 * them; a mask waits until a running interrupt call has finished, so that the library's
 * critical section never overlaps one.
 */
public final class InterruptGate {
    private final Runnable afterCall;
    private boolean masked;
    /** The thread inside an interrupt call, or null. */
    private Thread caller;
    /**
     * Threads waiting on this object. Only they need a notify: a notify inflates the object's
     * lock into a monitor that the JVM must deflate again, which on every tick and every unmask
     * of an idle controller costs more than the call itself.
     */
    private int waiters;

    /** {@code afterCall} runs after every interrupt call, outside the gate. */
    public InterruptGate(Runnable afterCall) {
        this.afterCall = afterCall;
    }

    /**
     * The library's mask: false on every disable, true at the outermost enable. A mask from
     * inside an interrupt call (the call masks for itself) does not wait for that call.
     */
    public void setEnabled(boolean enabled) {
        boolean interrupted = false;
        synchronized (this) {
            if (enabled) {
                masked = false;
                wakeWaiters();
                return;
            }
            Thread self = Thread.currentThread();
            while (caller != null && caller != self) {
                try {
                    await();
                } catch (InterruptedException e) {
                    interrupted = true;
                }
            }
            masked = true;
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }

    /**
     * Runs one interrupt call once interrupts are unmasked and no other call runs. Returns
     * without the call when the waiting thread is interrupted (the host is shutting down).
     */
    public void run(Runnable call) {
        synchronized (this) {
            while (masked || caller != null) {
                try {
                    await();
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    return;
                }
            }
            caller = Thread.currentThread();
        }
        enter(call);
    }

    /**
     * Runs one interrupt call at once when interrupts are unmasked and no other call runs; else
     * returns false without it. Never waits, so an idling kernel thread may use it.
     */
    public boolean tryRun(Runnable call) {
        synchronized (this) {
            if (masked || caller != null) {
                return false;
            }
            caller = Thread.currentThread();
        }
        enter(call);
        return true;
    }

    /**
     * Whether the calling thread is inside an interrupt call of this gate. Read without the lock:
     * only a thread itself sets the caller to itself and back, so it always sees its own state.
     */
    public boolean isCalling() {
        return caller == Thread.currentThread();
    }

    private void enter(Runnable call) {
        try {
            call.run();
        } finally {
            synchronized (this) {
                caller = null;
                wakeWaiters();
            }
            afterCall.run();
        }
    }

    /** Waits for a change; the caller holds this object's lock. */
    private void await() throws InterruptedException {
        waiters++;
        try {
            wait();
        } finally {
            waiters--;
        }
    }

    /** The caller holds this object's lock. */
    private void wakeWaiters() {
        if (waiters > 0) {
            notifyAll();
        }
    }
}
