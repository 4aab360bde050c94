// The sound output, on the audio thread: plays the mixer's samples from a queue the page keeps
// filled well ahead, so a busy main thread does not leave a gap. Reports what it played and how
// often, and for how long, it ran dry.
const RATE = @SAMPLE_RATE@;  // the mixer's rate (written in by the build)

class SkerritSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];     // Int16Array chunks, stereo interleaved
    this.offset = 0;     // frames of queue[0] already played (fractional when resampling)
    this.played = 0;     // mixer frames taken off the queue
    this.underruns = 0;  // render quanta that found the queue empty once sound had begun
    this.dry = 0;        // ... and the output frames they left silent
    this.begun = false;
    this.quanta = 0;
    this.step = RATE / sampleRate;
    this.port.onmessage = (e) => {
      this.queue.push(e.data);
      this.begun = true;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0], left = out[0], right = out[1] || out[0], n = left.length;
    let i = 0;
    while (i < n && this.queue.length) {
      const chunk = this.queue[0], frames = chunk.length >> 1;
      while (i < n && this.offset < frames) {
        const f = this.offset | 0;
        left[i] = chunk[f * 2] / 32768;
        right[i] = chunk[f * 2 + 1] / 32768;
        ++i;
        this.offset += this.step;
      }
      if (this.offset >= frames) {
        this.played += frames;
        this.offset -= frames;
        this.queue.shift();
      }
    }
    if (i < n) {
      left.fill(0, i);
      if (right !== left) right.fill(0, i);
      if (this.begun) {
        ++this.underruns;
        this.dry += n - i;
      }
    }
    if (++this.quanta % 8 === 0)
      this.port.postMessage({played: this.played + Math.floor(this.offset), at: currentTime, underruns: this.underruns,
                             dry: this.dry});
    return true;
  }
}

registerProcessor('skerrit-sound', SkerritSound);
