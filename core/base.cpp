/*
 * Runs a device as a thread that wakes once per period, and builds on it a linear model integrated
 * in steps of that period. Each pass of actualiza sleeps out what is left of the period, goes
 * through the gate, counts one period and stamps the clock for the next. Start, stop, pause and
 * disable are decided under mtx_estado, while the thread follows the atomic flags and the gate
 * without taking that lock. rk4 and euler read the current state from the queues and leave the new
 * one in valores, which becomes current when actualiza shifts it in.
 */
#include "core/base.h"

#include <sys/prctl.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace {

// 1/f and its microseconds in extended precision, truncated: 500 Hz gives 1999.
int microsegundos_de_periodo(unsigned frecuencia) {
  const long double cociente = 1.0L / static_cast<long double>(frecuencia);
  const long double micros = cociente * 1000000.0L;
  return static_cast<int>(micros);
}

// Each wake-up may come as late as the thread's timer slack (50 µs by default),
// and a device never makes that up. Per thread, so the thread sets it itself; a
// refusal leaves the default, which costs precision only.
void holgura_minima() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

// A new thread takes its creator's signal mask: while one lives, the signals that end the
// program are blocked in the creating thread, so the device thread is born without them.
class Sin_senales_de_salida {
 public:
  Sin_senales_de_salida() {
    sigset_t senales;
    sigemptyset(&senales);
    for (int s : senales_de_salida) sigaddset(&senales, s);
    pthread_sigmask(SIG_BLOCK, &senales, &anterior);
  }
  // SIG_SETMASK puts back the saved mask, so a signal the creator had blocked before stays
  // blocked; simply unblocking these signals would lose that.
  ~Sin_senales_de_salida() { pthread_sigmask(SIG_SETMASK, &anterior, nullptr); }

 private:
  sigset_t anterior;
};

}  // namespace

// ---------------------------------------------------------------- Pausador

void Pausador::pasar() {
  std::unique_lock<std::mutex> bloqueo(mtx);
  cambio.wait(bloqueo, [this] { return abierto; });
}

void Pausador::cerrar() {
  std::lock_guard<std::mutex> bloqueo(mtx);
  abierto = false;
}

void Pausador::abrir() {
  {
    std::lock_guard<std::mutex> bloqueo(mtx);
    abierto = true;
  }
  cambio.notify_all();
}

// ------------------------------------------------------------- Dispositivo

Dispositivo::Dispositivo(unsigned muestreo, int id_dispositivo) {
  configura(muestreo, id_dispositivo);
}

Dispositivo::~Dispositivo() {}

// A frequency of 0 leaves ejecutable as it was, false in a new device, so inicia refuses to start
// it.
void Dispositivo::configura(unsigned muestreo, int id_dispositivo) {
  frecuencia = muestreo;
  if (muestreo != 0) {
    ejecutable.store(true);
    periodo = 1.0f / static_cast<float>(muestreo);
    period_us = microsegundos_de_periodo(muestreo);
  }
  id = id_dispositivo;
}

// Time in periods counted, not clock time: 1500 periods at 500 Hz give 3 s. A pause adds nothing,
// and a restart goes on from the old count.
float Dispositivo::obtiene_tiempo_f() const {
  return static_cast<float>(static_cast<double>(tiempo.load()) * periodo);
}

// Monotonic, so a stepped wall clock cannot stretch or freeze a period.
std::int64_t Dispositivo::reloj_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sleeps only what the work left of the period. At 500 Hz period_us is 1999; with 300 µs gone
// since the stamp, resto is 1699 and the request is 0 s and 1699000 ns. A pass that overran
// returns at once.
void Dispositivo::espera_periodo() {
  const std::int64_t transcurrido = (reloj_ns() - ultima_marca) / 1000;
  if (transcurrido >= period_us) return;
  // Never more than one period, whatever the stamp says.
  const std::int64_t resto = transcurrido < 0 ? period_us : period_us - transcurrido;
  timespec pedido{static_cast<time_t>(resto / 1000000), static_cast<long>((resto % 1000000) * 1000)};
  timespec queda{};
  while (nanosleep(&pedido, &queda) != 0 && errno == EINTR) pedido = queda;
}

// The sleep is skipped when a stop was already requested, so ending costs no extra period. The
// stamp is taken after the gate, so time spent paused is not charged to the next period.
int Dispositivo::actualiza() {
  if (ejecucion.load()) espera_periodo();
  puerta.pasar();
  tiempo.fetch_add(1);
  ultima_marca = reloj_ns();
  return 0;
}

// The qualified call bypasses overrides of actualiza, so this loop only keeps time; a derived
// device does its own work in an override of rutina.
void Dispositivo::rutina() {
  while (ejecucion.load()) Dispositivo::actualiza();
}

std::thread Dispositivo::RutinaThread() {
  const Sin_senales_de_salida mascara;
  return std::thread([this] {
    holgura_minima();
    rutina();
  });
}

int Dispositivo::inicia() {
  std::unique_lock<std::mutex> bloqueo(mtx_estado);
  if (!ejecutable.load() || pausado.load() || ejecucion.load()) return -1;
  // Assigning over a joinable std::thread terminates the program, so the old one is joined first.
  // While the lock is released for that, another caller may start or disable the device, hence the
  // second check.
  if (hilo.joinable()) {
    // A thread of an earlier run that nobody joined: join it without the lock.
    std::thread anterior = std::move(hilo);
    bloqueo.unlock();
    anterior.join();
    std::cout << "\tAVISO: El hilo era joinable";
    bloqueo.lock();
    if (!ejecutable.load() || pausado.load() || ejecucion.load()) return -1;
  }
  // Set before the thread exists, or rutina could find it false and return at once. The stamp also
  // comes first, so the first period runs from here.
  ejecucion.store(true);
  ultima_marca = reloj_ns();
  hilo = RutinaThread();
  return 0;
}

std::thread& Dispositivo::acaba(int& error) {
  std::lock_guard<std::mutex> bloqueo(mtx_estado);
  return acaba_bloqueado(error);
}

std::thread& Dispositivo::acaba_bloqueado(int& error) {
  if (!ejecutable.load() || !ejecucion.load()) {
    error = -1;
    return hilo;
  }
  // Decide the stop first, then open the gate, so a stopped thread never waits at it.
  ejecucion.store(false);
  pausado.store(false);
  puerta.abrir();
  error = 0;
  return hilo;
}

// The state is compared before the run flag, so on a stopped device resuming gives -2 and pausing
// gives -1.
int Dispositivo::pausa(bool p) {
  std::lock_guard<std::mutex> bloqueo(mtx_estado);
  if (p == pausado.load()) return -2;
  if (!ejecucion.load()) return -1;
  if (p) {
    puerta.cerrar();
    pausado.store(true);
  } else {
    puerta.abrir();
    pausado.store(false);
  }
  return 0;
}

void Dispositivo::pausador(estados_pausador operacion) {
  switch (operacion) {
    case PASAR: puerta.pasar(); break;
    case CERRAR: puerta.cerrar(); break;
    case ABRIR: puerta.abrir(); break;
    default: break;
  }
}

int Dispositivo::desactiva_ejecucion() {
  std::lock_guard<std::mutex> bloqueo(mtx_estado);
  return desactiva_bloqueado();
}

// A running device must be stopped first. Holding mtx_estado across acaba_bloqueado and this call
// keeps an inicia from slipping in between.
int Dispositivo::desactiva_bloqueado() {
  if (!ejecutable.load() || ejecucion.load()) return -1;
  ejecutable.store(false);
  return 0;
}

void Dispositivo::propiedades() {
  std::cout << "\nPROPIEDADES DEL DISPOSITIVO:\n ";
  std::cout << "\n DISPOSITIVO ID = " << id << " | Freq muestreo: " << frecuencia
            << " Hz | Periodo: " << periodo << " seg.";
  std::cout << "\n Tiempo ejecución: " << obtiene_tiempo_f() << " seg. ";
  std::cout << "\nEjecutable: " << si_no(ejecutable.load()) << " | Ejecución: " << si_no(ejecucion.load())
            << " | Pausa: " << si_no(pausado.load()) << " | Alarma: " << si_no(alarma.load()) << "\n";
}

void Dispositivo::propiedades_base() { Dispositivo::propiedades(); }

// --------------------------------------------------------- Continuo<float>

Continuo<float>::Continuo(unsigned muestreo, int id) : Dinamico<float>(muestreo, id) { configura(); }

Continuo<float>::Continuo(unsigned muestreo, int id, const Matriz& A, const std::vector<float>& b)
    : Dinamico<float>(muestreo, id) {
  configura(A, b);
}

void Continuo<float>::configura() {
  n = 1;
  matriz_asociada.resize(1);
  matriz_asociada[0].resize(1, 0.0f);
  terminos_independientes.resize(1, 0.0f);
  derivada.resize(1, 0.0f);
  k1.resize(1, 0.0f);
  k2.resize(1, 0.0f);
  k3.resize(1, 0.0f);
  k4.resize(1, 0.0f);
  Dinamico<float>::configura({1});
}

// For a non-empty b, A needs as many rows as b has entries, each of that length. The checks come
// before any write, so a mismatch leaves the earlier model whole.
void Continuo<float>::configura(const Matriz& A, const std::vector<float>& b) {
  const std::size_t m = b.size();
  if (m > 0 && A.size() != m) return;
  for (const std::vector<float>& fila : A)
    if (fila.size() != m) return;
  Dinamico<float>::configura(std::vector<unsigned>(m, 1));
  matriz_asociada = A;
  terminos_independientes = b;
  n = static_cast<unsigned>(m);
  for (std::vector<float>* lista : {&derivada, &k1, &k2, &k3, &k4}) lista->resize(n, 0.0f);
}

void Continuo<float>::eval(std::vector<float>& out) {
  for (unsigned i = 0; i < n; ++i) {
    long double suma = 0.0L;
    for (unsigned j = 0; j < n; ++j)
      suma += static_cast<long double>(matriz_asociada[i][j]) * colas[j].front();
    out[i] = static_cast<float>(suma + terminos_independientes[i]);
  }
}

// Slope at the state moved by paso times k: with A = -2, b = 4, x = 1, k = 2 and paso = 0.1 it is
// -2 * 1.2 + 4 = 1.6.
void Continuo<float>::eval(const std::vector<float>& k, std::vector<float>& out, float paso) {
  for (unsigned i = 0; i < n; ++i) {
    long double suma = 0.0L;
    for (unsigned j = 0; j < n; ++j) {
      const long double x = static_cast<long double>(paso) * k[j] + colas[j].front();
      suma += static_cast<long double>(matriz_asociada[i][j]) * x;
    }
    out[i] = static_cast<float>(suma + terminos_independientes[i]);
  }
}

// With A = -1, b = 0, x = 1 and h = 0.1 the slopes are -1, -0.95, -0.9525 and -0.90475, their
// weighted sum is -5.70975 and the new state about 0.9048, where euler gives 0.9. Neither method
// moves the queues, so without an actualiza between two steps the second would start from the same
// state.
void Continuo<float>::rk4() {
  const float h = obtiene_period();
  eval(k1);
  const float h2 = h * 0.5f;
  eval(k1, k2, h2);
  eval(k2, k3, h2);
  eval(k3, k4, h);
  if (n == 0) return;
  const long double sexto = static_cast<long double>(h) / 6.0L;
  for (unsigned i = 0; i < n; ++i) {
    const long double pendiente = (2.0L * k2[i] + k1[i]) + 2.0L * k3[i] + k4[i];
    valores[i] = static_cast<float>(pendiente * sexto + colas[i].front());
  }
}

void Continuo<float>::euler() {
  const float h = obtiene_period();
  eval(derivada);
  for (unsigned i = 0; i < n; ++i)
    valores[i] = static_cast<float>(static_cast<long double>(derivada[i]) * h + colas[i].front());
}

int Continuo<float>::actualiza() { return Dinamico<float>::actualiza(); }

void Continuo<float>::propiedades() {
  std::cout << "\nPROPIEDADES CONTINUO:\n ";
  std::cout << "Dimensiones matriz asociada : " << matriz_asociada.size() << " x " << matriz_asociada.size()
            << "\n";
  std::cout << "Dimensiones vector términos independientes : " << terminos_independientes.size() << "\n";
}

void Continuo<float>::propiedades_base() {
  Continuo<float>::propiedades();
  Dinamico<float>::propiedades_base();
}
