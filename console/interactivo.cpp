/*
 * Runs a text console that starts, stops, pauses and resumes registered devices, singly or all
 * together. Parallel vectors, indexed alike, hold the devices, their names and a snapshot of their
 * states; menus are built from the snapshot, not from live queries. ejecutar loops over the
 * general menu, going down into a device's own menu or applying a command to all, and stops
 * whatever still runs before it returns. Both menu levels rebuild the same command list, so its
 * contents are valid only for the menu printed last.
 */
#include "console/interactivo.h"

#include <iostream>

#include "console/lectura.h"
#include "console/senales.h"

namespace {

// Command codes index these texts, the device texts and the verbs alike: 0 start, 1 stop, 2 pause,
// 3 resume. The switches below use the same codes, so a reordering must touch them all.
const char* const texto_general[] = {
    ") Iniciar todos los dispositivos \n", ") Detener todos los dispositivos \n",
    ") Pausar todos los dispositivos \n", ") Reanudar todos los dispositivos que están pausados \n"};

const char* const texto_dispositivo[] = {") Iniciar el dispositivo\n", ") Detener el dispositivo\n",
                                         ") Pausar el dispositivo\n", ") Reanudar el dispositivo\n"};

const char* const verbo[] = {"Iniciando > ID", "Deteniendo > ID", "Pausando > ID", "Reanudando > ID"};

void aviso(const char* accion, int id) {
  std::cout << "\n\tAVISO: No se pudo " << accion << " el dispositivo ID: " << id << "\n";
}

void pausa_o_aviso(Dispositivo* d, bool p) {
  if (d->pausa(p) == -1) aviso(p ? "pausar" : "retomar", d->obtiene_id());
}

}  // namespace

// Appends to every parallel vector, so that one index means the same device in all of them. Null
// is refused with -1 before anything is appended; a repeated device is not detected and gets a
// second row.
int Interactivo::registro(Dispositivo* dispositivo, std::string nombre) {
  if (dispositivo == nullptr) return -1;
  dispositivos.push_back(dispositivo);
  nombres.push_back(nombre);
  estado_ejecutable.push_back(dispositivo->obtiene_ejecutable());
  estado_ejecucion.push_back(dispositivo->obtiene_ejecucion());
  estado_pausa.push_back(dispositivo->obtiene_pausa());
  estado_alarma.push_back(dispositivo->obtiene_alarma());
  return 0;
}

void Interactivo::refresca_estados() {
  for (std::size_t i = 0; i < dispositivos.size(); ++i) {
    estado_ejecutable[i] = dispositivos[i]->obtiene_ejecutable();
    estado_ejecucion[i] = dispositivos[i]->obtiene_ejecucion();
    estado_pausa[i] = dispositivos[i]->obtiene_pausa();
    estado_alarma[i] = dispositivos[i]->obtiene_alarma();
  }
}

// Offers a command when at least one executable device could take it. With one device stopped and
// another running unpaused, the list is 0, 1, 2: start, stop and pause, but not resume. The pause
// flag counts only while a device runs.
void Interactivo::conformar_menu_primer_nivel() {
  bool parado = false, en_marcha = false, sin_pausa = false, pausado = false;
  for (std::size_t i = 0; i < dispositivos.size(); ++i) {
    if (!estado_ejecutable[i]) continue;
    parado = parado || !estado_ejecucion[i];
    en_marcha = en_marcha || estado_ejecucion[i];
    sin_pausa = sin_pausa || (estado_ejecucion[i] && !estado_pausa[i]);
    pausado = pausado || (estado_ejecucion[i] && estado_pausa[i]);
  }
  menu_primer_nivel.clear();
  if (parado) menu_primer_nivel.push_back({0});
  if (en_marcha) menu_primer_nivel.push_back({1});
  if (sin_pausa) menu_primer_nivel.push_back({2});
  if (pausado) menu_primer_nivel.push_back({3});
}

// Numbers the options in one sequence: devices from 1 to n, then the k commands, then refresh.
// With 3 devices and 2 commands, 1 to 3 are devices, 4 and 5 commands, and 6 refreshes. ejecutar
// decodes the choice by the same arithmetic, so the two must change together.
unsigned Interactivo::menu_general() {
  refresca_estados();
  conformar_menu_primer_nivel();
  const unsigned n = static_cast<unsigned>(dispositivos.size());
  const unsigned k = static_cast<unsigned>(menu_primer_nivel.size());
  std::cout << "\n\nMENU GENERAL ---- LISTA DE DISPOSITIVOS ----"
            << "E1=Ejecutable E2=Ejecutandose PA=Pausa AL=ALARMA\n\n";
  std::cout << "Opción\tID Muestreo Hz\t\tE1 E2 PA AL\tTiempo seg.\tNombre\n\n";
  for (unsigned i = 0; i < n; ++i) {
    Dispositivo* d = dispositivos[i];
    std::cout << "  " << i + 1 << ")\t" << d->obtiene_id() << "\t" << d->obtiene_muestreo() << "\t\t"
              << si_no(estado_ejecutable[i]) << " " << si_no(estado_ejecucion[i]) << " "
              << si_no(estado_pausa[i]) << " " << si_no(estado_alarma[i]) << "\t" << d->obtiene_tiempo_f()
              << "\t" << nombres[i] << "\n";
  }
  std::cout << "\n\n";
  for (unsigned j = 0; j < k; ++j)
    std::cout << "  " << n + j + 1 << texto_general[menu_primer_nivel[j].comando];
  std::cout << "  " << n + k + 1 << ") Actualizar lista \n\n";
  std::cout << "  " << "0) Salir del programa\n\n";
  return lee_opcion_menu("Seleccione opción (puede ser un dispositivo o un comando general -> ", n + k + 1);
}

int Interactivo::ejecutar(bool borrar) {
  if (dispositivos.empty()) {
    std::cerr << "\nERROR: No se cargó ningún elemento en el menú interactivo\n";
    return -1;
  }
  const Salida_por_senal por_senal;
  const unsigned n = static_cast<unsigned>(dispositivos.size());
  for (;;) {
    const unsigned v = menu_general();
    if (v == 0) break;
    if (v <= n) {
      // This overwrites the command list, so the loop must go back through menu_general before a
      // general command is decoded.
      menu_dispositivo(v - 1);
      continue;
    }
    if (v > n + menu_primer_nivel.size()) continue;  // refresh
    switch (menu_primer_nivel[v - n - 1].comando) {
      case 0: std::cout << "\nArrancando todos los dispositivos...\n"; arrancar_todos(); break;
      case 1: std::cout << "\nDeteniendo todos los dispositivos...\n"; detener_todos(); break;
      case 2: std::cout << "\nPausando todos los dispositivos...\n"; pausar_todos(); break;
      case 3: std::cout << "\nRetomando todos los dispositivos pausados...\n"; retomar_todos(); break;
    }
  }
  std::cout << "\n\nDeteniendo hilos... ";
  bool alguno = false;
  // detiene stands on the left of the || so that it is called for every device; the other way
  // round, the first one stopped would short-circuit the rest and leave their threads running.
  for (Dispositivo* d : dispositivos) alguno = detiene(d) || alguno;
  std::cout << (alguno ? "OK" : "ya estaban detenidos");
  // Passing true hands over ownership: the devices must come from new and be registered once each.
  // Deletion waits until the loop above has joined the running threads, which still use their
  // devices.
  if (borrar) {
    for (Dispositivo* d : dispositivos) delete d;
  }
  std::cout << "\n\nSalida del menú\n";
  return 0;
}

// Stops one device and joins its thread; true when it was running.
bool Interactivo::detiene(Dispositivo* dispositivo) {
  int error = -1;
  std::thread& hilo = dispositivo->acaba(error);
  // Only a zero code comes with a thread to join; calling join on a std::thread that is not
  // joinable throws.
  if (error != 0) return false;
  hilo.join();
  return true;
}

// Filters by the snapshot taken when the menu was printed, then refreshes it, as the three methods
// below also do.
void Interactivo::arrancar_todos() {
  for (std::size_t i = 0; i < dispositivos.size(); ++i) {
    if (!estado_ejecutable[i] || estado_pausa[i] || estado_ejecucion[i]) continue;
    std::cout << verbo[0] << dispositivos[i]->obtiene_id() << "  \n";
    dispositivos[i]->inicia();
  }
  refresca_estados();
}

void Interactivo::detener_todos() {
  for (std::size_t i = 0; i < dispositivos.size(); ++i) {
    if (!estado_ejecutable[i] || !estado_ejecucion[i]) continue;
    std::cout << verbo[1] << dispositivos[i]->obtiene_id() << "  \n";
    // The device may have ended by itself since the snapshot, in which case there is nothing to
    // join and the notice is printed. Each thread is joined before the next device is told to
    // stop, so the waits add up.
    if (!detiene(dispositivos[i])) aviso("detener", dispositivos[i]->obtiene_id());
  }
  refresca_estados();
}

void Interactivo::pausar_todos() {
  for (std::size_t i = 0; i < dispositivos.size(); ++i) {
    if (!estado_ejecutable[i] || !estado_ejecucion[i] || estado_pausa[i]) continue;
    std::cout << verbo[2] << dispositivos[i]->obtiene_id() << "  \n";
    pausa_o_aviso(dispositivos[i], true);
  }
  refresca_estados();
}

void Interactivo::retomar_todos() {
  for (std::size_t i = 0; i < dispositivos.size(); ++i) {
    if (!estado_ejecutable[i] || !estado_ejecucion[i] || !estado_pausa[i]) continue;
    std::cout << verbo[3] << dispositivos[i]->obtiene_id() << "  \n";
    pausa_o_aviso(dispositivos[i], false);
  }
  refresca_estados();
}

// Reads the snapshot without refreshing it. A device that is not executable gets no commands, a
// stopped one only start, and a running one stop plus either pause or resume, according to its
// pause flag.
void Interactivo::conformar_menu_dispositivo(unsigned indice) {
  menu_primer_nivel.clear();
  if (!estado_ejecutable[indice]) return;
  if (!estado_ejecucion[indice]) {
    menu_primer_nivel.push_back({0});
    return;
  }
  menu_primer_nivel.push_back({1});
  menu_primer_nivel.push_back({estado_pausa[indice] ? 3u : 2u});
}

void Interactivo::ejecuta_comando_dispositivo(unsigned indice, unsigned comando) {
  Dispositivo* d = dispositivos[indice];
  std::cout << verbo[comando] << d->obtiene_id() << "\n";
  switch (comando) {
    case 0: d->inicia(); break;
    case 1: if (!detiene(d)) aviso("detener", d->obtiene_id()); break;
    case 2: pausa_o_aviso(d, true); break;
    case 3: pausa_o_aviso(d, false); break;
  }
  // The device menu is rebuilt from the snapshot on its next turn, so without this it would go on
  // offering the command just carried out.
  refresca_estados();
}

void Interactivo::menu_dispositivo(unsigned indice) {
  Dispositivo* d = dispositivos[indice];
  for (;;) {
    std::cout << "\n\nMENU DE DISPOSITIVO ------------ ID=" << d->obtiene_id() << "  Nombre: " << nombres[indice]
              << "-----\n\n";
    std::cout << "  " << 1 << ") Propiedades de este dispositivo \n";
    std::cout << "  " << 2 << ") Propiedades de las clases base de este dispositivo \n";
    conformar_menu_dispositivo(indice);
    std::cout << "\n";
    for (std::size_t j = 0; j < menu_primer_nivel.size(); ++j)
      std::cout << "  " << j + 3 << texto_dispositivo[menu_primer_nivel[j].comando];
    std::cout << "\n" << "  " << "0) Salir del menu de dispositivo\n\n";
    // Options 1 and 2 are fixed, so commands start at 3 and option v is entry v - 3. For a
    // running, paused device the list is 1, 3; option 4 picks entry 1, which is code 3, resume.
    const unsigned maximo = 2 + static_cast<unsigned>(menu_primer_nivel.size());
    const unsigned v = lee_opcion_menu("Seleccione opción de dispositivo -> ", maximo);
    if (v == 0) return;
    if (v == 1)
      d->propiedades();
    else if (v == 2)
      d->propiedades_base();
    else
      ejecuta_comando_dispositivo(indice, menu_primer_nivel[v - 3].comando);
  }
}
